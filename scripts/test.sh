#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build on virtual X
# screens, then the 32-bit Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh test
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$jobs"
ctest --preset linux -j"$jobs"

scripts/build-windows.sh
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix (once per build folder)..."
    start=$SECONDS
    tests/with-xvfb.sh sh -c 'wineboot -i && wineserver -w'
    echo "Wine prefix ready in $((SECONDS - start)) s."
fi
tests/with-xvfb.sh ctest --preset windows
