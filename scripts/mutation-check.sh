#!/usr/bin/env bash
# Breaks the CPUID call in the ways a port could, one at a time, and shows
# that the tests fail on each, on Linux and under Wine; the source files are
# put back afterwards. Needs the builds of scripts/test.sh.
# Usage: scripts/mutation-check.sh [linux|windows|both]
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-both}
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

files=(main_window/CpuidInstruction.cpp main_window/CpuidLine.cpp)
saved=$(mktemp -d)
for f in "${files[@]}"; do cp "$f" "$saved/$(basename "$f")"; done
# A fresh time stamp, so that the build sees the file change back.
restore() { for f in "${files[@]}"; do cmp -s "$saved/$(basename "$f")" "$f" || cp "$saved/$(basename "$f")" "$f"; done; }
trap 'restore; rm -rf "$saved"' EXIT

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
    if ! suite "$platform"; then
        echo "the unchanged source does not pass; nothing to compare with"
        exit 1
    fi
    for mutation in "${mutations[@]}"; do
        IFS='|' read -r what file expression <<<"$mutation"
        sed -i "$expression" "$file"
        if cmp -s "$file" "$saved/$(basename "$file")"; then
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
        restore
    done
done
for platform in "${platforms[@]}"; do suite "$platform" >/dev/null || true; done # builds as the source is
exit $status
