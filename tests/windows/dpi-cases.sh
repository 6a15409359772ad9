#!/bin/sh
# Runs the density tests once for each screen density, in a Wine prefix of
# their own (made on first use beside the build's), its LogPixels set to
# that density before each run. Wine 10 reads LogPixels once, when its
# session (the prefix's wineserver) starts, where Wine 8 read it at each
# program's start: so the session that made the change ends before the
# tests start a new one.
#   dpi-cases.sh <build folder> <test program>
# On a screen of its own, large enough for the window at 192 dpi (Windows
# keeps a window no larger than the screen); then the fit to the screen
# alone on screens that the window overruns at some of the densities.
set -eu
if [ -z "${DPI_CASES_SCREEN:-}" ]; then
    status=0
    DPI_CASES_SCREEN=1 XVFB_SCREEN=2560x1600x24 "$(dirname "$0")/../with-xvfb.sh" sh "$0" "$@" || status=1
    for screen in 1280x1024 1366x768 1024x768; do
        echo "== screen $screen"
        DPI_CASES_SCREEN=1 DPI_CASES_FILTER='*InsideTheWorkArea*' XVFB_SCREEN=${screen}x24 \
            "$(dirname "$0")/../with-xvfb.sh" sh "$0" "$@" || status=1
    done
    exit $status
fi
build=$1
tests=$2
# shellcheck source=SCRIPTDIR/../../scripts/lib/wine.sh
. "$(dirname "$0")/../../scripts/lib/wine.sh"
wine_prefix "$build/wineprefix-dpi"
status=0
for dpi in 96 120 144 192; do
    echo "== LogPixels $dpi"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    wineserver -w
    CPUIDVIEW_EXPECTED_DPI=$dpi wine "$tests" ${DPI_CASES_FILTER:+--gtest_filter=$DPI_CASES_FILTER} || status=1
done
wineserver -k 2>/dev/null || true
exit $status
