#!/bin/sh
# The Windows zip as a user gets it: it holds only the program, its two
# libraries and the compiler's run-time DLLs, all without debugging symbols;
# unpacked into a new Wine prefix, the program there shows Form1 and a click
# gives its eight lines.
#   windows-zip-test.sh <zip> <objdump> <windows_program_tests.exe>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zip=$1
objdump=$2
tests=$3
work=$(dirname "$zip")/test
rm -rf "$work"
mkdir -p "$work"
trap 'WINEPREFIX="$work/wineprefix" wineserver -k 2>/dev/null || true' EXIT

echo "== contents of $(basename "$zip")"
expected="cpuidview/cpuidview.exe
cpuidview/libcpuidview_classes.dll
cpuidview/libcpuidview_runtime.dll
cpuidview/libgcc_s_dw2-1.dll
cpuidview/libstdc++-6.dll
cpuidview/libwinpthread-1.dll"
actual=$(cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    echo "FAIL: the zip holds"
    echo "$actual"
    echo "instead of"
    echo "$expected"
    exit 1
fi
echo "ok: the program, its two libraries and three run-time DLLs, nothing else"

echo "== unpacked into a new Wine prefix"
# shellcheck source=SCRIPTDIR/../../scripts/lib/wine.sh
. "$here/../../scripts/lib/wine.sh"
wine_prefix "$work/wineprefix"
(cd "$WINEPREFIX/drive_c" && cmake -E tar xf "$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")")
status=0
for file in "$WINEPREFIX"/drive_c/cpuidview/*; do
    if "$objdump" -h "$file" | grep -q '\.debug_'; then
        echo "FAIL: $(basename "$file") keeps debugging sections"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "ok: no debugging sections"
du -sk "$WINEPREFIX/drive_c/cpuidview" | awk '{print "unpacked: " $1 " KiB"}'
printf 'zip: %s bytes\n' "$(wc -c <"$zip")"

# Started from C:\cpuidview, in its own folder; the test program only drives it.
cd "$WINEPREFIX/drive_c"
set -- OpensAsTheFormDescriptionSays EachClickAppendsLeavesOneToEight ClosingTheWindowEndsItWithZero
filter=$(printf 'WindowsProgramTest.%s:' "$@")
CPUIDVIEW_PROGRAM_DIR='C:\cpuidview' sh "$here/../windows/pinned-reading.sh" wine "$tests" --gtest_filter="$filter" \
    >"$work/run.log" 2>&1 || status=1
cat "$work/run.log"
# A renamed test would leave the filter matching nothing, and passing.
passed=$(grep -Eo '^\[  PASSED  \] [0-9]+' "$work/run.log" | grep -Eo '[0-9]+$' || echo 0)
if [ "$passed" -ne 3 ]; then
    echo "FAIL: $passed of the 3 cases ran and passed"
    status=1
fi
exit $status
