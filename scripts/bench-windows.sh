#!/usr/bin/env bash
# The Windows click under Wine: CPU per click of the program and of the
# least Win32 program with the same window, at 1, 10,000 and 40,000 lines,
# and their ratio. ROUNDS sets how many batches each figure is the median of.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh >/dev/null
# A prefix of its own, whose Wine server lives only as long as this screen.
# shellcheck source=SCRIPTDIR/lib/wine.sh
. scripts/lib/wine.sh
wine_prefix "$PWD/build/wineprefix-bench" tests/with-xvfb.sh
trap 'wineserver -k 2>/dev/null || true' EXIT
# The folder as Wine's drive Z: shows it (winepath here would start a Wine
# server with no screen, which the programs would then join).
# shellcheck disable=SC1003 # tr takes '\\' as one backslash
bin="Z:$(printf '%s' "$PWD/build/windows/bin" | tr / '\\')"
# shellcheck disable=SC2016 # expanded by the inner shell
tests/with-xvfb.sh sh -c 'wine "$@"; status=$?; wineserver -k; exit $status' sh \
    build/windows/bench/win32_click_bench.exe "$bin" "${ROUNDS:-7}"
