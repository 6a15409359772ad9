#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build on virtual X
# screens, the same suite under the sanitizers, the form reader's fuzzer
# and the selection and drop receivers' for a minute each, then the 32-bit Windows build under Wine (its zip among
# them), and the Debian package installed into a fresh root of this
# machine's Debian release, then offered to the other release (Debian 12's
# to 13 and started there, Debian 13's to 12, which refuses it).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
step() { echo; echo "== $* =="; }

scripts/install-deps.sh test

step "Linux build"
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$jobs"
ctest --preset linux -j"$jobs"

step "Linux build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs"

step "Fuzzing the form-description reader"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
work=build/fuzz/corpus-work
# Seeded with every description the program and the tests read, and the
# fuzzer's own broken ones.
seeds=build/fuzz/seeds
rm -rf "$seeds"
mkdir -p "$work" "$seeds"
cp main_window/Unit1.form tests/forms/*.form tests/fuzz/seeds/*.form "$seeds/"
status=0
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp" \
    build/fuzz/bin/form_reader_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 -artifact_prefix="$PWD/build/fuzz/" \
    "$work" "$seeds" >build/fuzz/fuzz.log 2>&1 || status=$?
grep -E "^(stat::|Done|SUMMARY|artifact_prefix|==[0-9]+==ERROR)" build/fuzz/fuzz.log || true
if [ "$status" -ne 0 ]; then
    echo "The fuzzer failed (status $status); its log is build/fuzz/fuzz.log, the input is in build/fuzz/."
    exit 1
fi

step "Fuzzing the receivers of other programs' selections and drops"
# What other X clients send: a drag's offer, answers and pieces of any type,
# format and length, in any order. It finds its own inputs from nothing.
work=build/fuzz/receivers-work
mkdir -p "$work"
status=0
build/fuzz/bin/selection_receiver_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 -artifact_prefix="$PWD/build/fuzz/receivers-" \
    "$work" >build/fuzz/receivers-fuzz.log 2>&1 || status=$?
grep -E "^(stat::|Done|SUMMARY|artifact_prefix|==[0-9]+==ERROR|not so)" build/fuzz/receivers-fuzz.log || true
if [ "$status" -ne 0 ]; then
    echo "The fuzzer failed (status $status); its log is build/fuzz/receivers-fuzz.log, the input is in build/fuzz/."
    exit 1
fi

step "Windows build under Wine"
scripts/build-windows.sh
# shellcheck source=SCRIPTDIR/lib/wine.sh
. scripts/lib/wine.sh
wine_environment "$PWD/build/wineprefix"
if wine_prefix_missing; then
    echo "Creating the Wine prefix (once per build folder)..."
    start=$SECONDS
    wine_make_prefix tests/with-xvfb.sh
    echo "Wine prefix ready in $((SECONDS - start)) s."
fi
tests/with-xvfb.sh ctest --preset windows
echo "The window's own tests again, on a screen that openbox manages:"
tests/with-xvfb.sh --wm openbox ctest --preset windows -R '^windows_(program|button)$'

# Installed with apt into a fresh root of its own Debian release, started
# from its menu entry.
step "The Debian package in a fresh root of its own release"
scripts/package.sh
# shellcheck disable=SC2012 # names the build makes; the newest is this build's
deb=$(ls -t build/package/package/cpuidview_*.deb | head -n 1)
tests/package/deb-test.sh "$deb" build/linux/bin/xdrive

# Across releases, the package of this one offered to the other: Debian
# 12's installs on Debian 13 and starts there; Debian 13's is refused by
# Debian 12's apt for what that release lacks.
release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release | tr -d '"')
case "$release" in
bookworm)
    step "The Debian 12 package offered to Debian 13: installs, starts"
    tests/package/deb-test.sh --into trixie "$deb" build/linux/bin/xdrive
    ;;
trixie)
    step "The Debian 13 package offered to Debian 12: refused by apt"
    tests/package/deb-test.sh --into bookworm --refused "$deb"
    ;;
*) echo "No other Debian release to offer a $release package to." ;;
esac
