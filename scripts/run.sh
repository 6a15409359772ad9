#!/usr/bin/env bash
# Builds cpuidview and starts it on the user's display: the Wayland session's
# or the X server's. On a machine with no display it starts it on
# a virtual screen, clicks Button1 once, saves a screenshot and closes it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset linux >/dev/null
cmake --build --preset linux --target cpuidview xdrive -j"$(nproc)"

bin=build/linux/bin
# A Wayland session is a display for a build whose toolkit draws there
# (FLTK 1.4, which links the Wayland client library), even with no X
# server in it.
wayland_socket=${WAYLAND_DISPLAY:-}
[ -n "$wayland_socket" ] && [ "${wayland_socket#/}" = "$wayland_socket" ] &&
    wayland_socket=${XDG_RUNTIME_DIR:-/nonexistent}/$wayland_socket
if [ -n "$wayland_socket" ] && [ -S "$wayland_socket" ] && ldd "$bin/cpuidview" | grep -q libwayland-client; then
    exec "$bin/cpuidview"
fi
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$bin/cpuidview"
fi
echo "No display: showing cpuidview on a virtual screen instead."
exec tests/with-xvfb.sh scripts/headless-demo.sh "$bin" "$PWD/build/screenshot.png"
