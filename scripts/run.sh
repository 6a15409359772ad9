#!/usr/bin/env bash
# Builds cpuidview and starts it. On a machine with no display it starts it on
# a virtual screen, clicks Button1 once, saves a screenshot and closes it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset linux >/dev/null
cmake --build --preset linux --target cpuidview xdrive -j"$(nproc)"

bin=build/linux/bin
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$bin/cpuidview"
fi
echo "No display: showing cpuidview on a virtual screen instead."
exec tests/with-xvfb.sh scripts/headless-demo.sh "$bin" "$PWD/build/screenshot.png"
