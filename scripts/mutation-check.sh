#!/usr/bin/env bash
# Breaks the CPUID call in the ways a port could, one at a time, and shows
# that the tests fail on each, on Linux and under Wine. It breaks a copy of
# this work tree (its files as they are now, committed or not) in a folder
# of its own that goes at the end, and builds there, so a run stopped
# half-way leaves the sources and the builds here as they were. Needs the
# packages of scripts/test.sh.
# Usage: scripts/mutation-check.sh [linux|windows|both]
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
which=${1:-both}
# shellcheck source=SCRIPTDIR/lib/wine.sh
. scripts/lib/wine.sh

scratch=$(mktemp -d "${TMPDIR:-/tmp}/cpuidview-mutation.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
copy=$scratch/tree
mkdir "$copy"
# Every file git would see here, tracked or new, but none it ignores (the
# builds); a file deleted here is left out of the copy too.
git ls-files -z --cached --others --exclude-standard --deduplicate |
    while IFS= read -r -d '' f; do
        if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
    done |
    tar --null -T - -cf - | tar -C "$copy" -xf -
cd "$copy"
# The tests' prefix beside this tree's builds, made once as scripts/test.sh makes it.
wine_prefix "${WINEPREFIX:-$tree/build/wineprefix}" tests/with-xvfb.sh
# A fresh time stamp, so that the build sees the file change back.
restore() { cmp -s "$tree/$1" "$1" || cp "$tree/$1" "$1"; }

# what | file | sed expression
mutations=(
    "EDX and ECX exchanged|main_window/CpuidInstruction.cpp|s/return {eax, ebx, ecx, edx};/return {eax, ebx, edx, ecx};/"
    "ECX one more than asked|main_window/CpuidInstruction.cpp|s/static_cast<unsigned int>(subleaf), eax/static_cast<unsigned int>(subleaf) + 1u, eax/"
    "ECX 0 whatever is asked|main_window/CpuidInstruction.cpp|s/static_cast<unsigned int>(subleaf), eax/static_cast<unsigned int>(subleaf) \\& 0u, eax/"
    "the lines ask for sub-leaf 1|main_window/CpuidLine.cpp|s/ExecuteCpuid(leaf, 0)/ExecuteCpuid(leaf, 1)/"
)

# Runs one suite; prints the tests that failed and returns 1 if any did.
suite() {
    local log
    log=$(mktemp)
    if [ "$1" = linux ]; then
        cmake --build --preset linux -j8 --target runtime_tests >"$log" 2>&1 || { cat "$log"; return 2; }
        ctest --preset linux -R '^runtime$' -V >"$log" 2>&1 && { rm -f "$log"; return 0; }
    else
        cmake --build --preset windows -j8 >"$log" 2>&1 || { cat "$log"; return 2; }
        tests/with-xvfb.sh ctest --preset windows -R '^windows_program$' -V >"$log" 2>&1 && { rm -f "$log"; return 0; }
    fi
    grep -o '\[  FAILED  \] [A-Za-z]*\.[A-Za-z]*' "$log" | sort -u | sed 's/^\[  FAILED  \]/    failed:/'
    rm -f "$log"
    return 1
}

platforms=(linux windows)
[ "$which" = both ] || platforms=("$which")
status=0
for platform in "${platforms[@]}"; do
    echo "== $platform =="
    cmake --preset "$platform" >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
    if ! suite "$platform"; then
        echo "the unchanged source does not pass; nothing to compare with"
        exit 1
    fi
    for mutation in "${mutations[@]}"; do
        IFS='|' read -r what file expression <<<"$mutation"
        sed -i "$expression" "$file"
        if cmp -s "$file" "$tree/$file"; then
            echo "$what: the change no longer applies to $file"; status=1
        else
            result=0
            suite "$platform" || result=$?
            case $result in
                0) echo "$what: NOT CAUGHT"; status=1 ;;
                1) echo "$what: caught" ;;
                *) echo "$what: does not build"; status=1 ;;
            esac
        fi
        restore "$file"
    done
done
exit $status
