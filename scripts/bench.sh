#!/usr/bin/env bash
# Builds and runs the benchmarks, each on a private virtual X screen, and
# prints the figures as ratios; the last one is the Windows program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
cmake --preset bench >/dev/null
targets=(line_bench click_bench lines_bench scale_bench text_fallback_bench startup_bench bus_lookup_bench)
# A toolkit with a Wayland backend (FLTK 1.4, Debian 13 on) is timed in a Wayland session too.
wayland=no
cmake --build --preset bench --target help | grep -q wayland_startup_bench && wayland=yes
[ "$wayland" = yes ] && targets+=(wayland_startup_bench)
cmake --build --preset bench --target "${targets[@]}" -j"$(nproc)"
bin=build/bench/bin
echo "== 1. The line =="
"$bin/line_bench" --benchmark_min_time=0.2 --benchmark_color=false
echo "== 2. The click at scale =="
tests/with-xvfb.sh "$bin/click_bench"
echo "== 2b. Walking the lines =="
tests/with-xvfb.sh "$bin/lines_bench"
echo "== 2c. Actions at scale: long lines, many lines, memory =="
tests/with-xvfb.sh "$PWD/$bin/scale_bench"
echo "== 2d. Text measured and drawn in the memo's face, with the font fallback =="
tests/with-xvfb.sh "$bin/text_fallback_bench"
echo "== 3. Start-up =="
tests/with-xvfb.sh "$bin/startup_bench" "$PWD/$bin/cpuidview" "$PWD/$bin/minimal_window"
echo "== 3b. Start-up on a screen with an accessibility bus =="
tests/with-xvfb.sh tests/accessibility/with-a11y-bus.sh \
    "$bin/startup_bench" "$PWD/$bin/cpuidview" "$PWD/$bin/minimal_window" --with-bus
echo "== 3c. Finding the accessibility bus at start-up =="
tests/with-xvfb.sh env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS "$bin/bus_lookup_bench" "no bus at all"
tests/with-xvfb.sh tests/accessibility/with-a11y-bus.sh "$bin/bus_lookup_bench" "a bus named on the X screen"
tests/with-xvfb.sh tests/accessibility/with-a11y-bus.sh --session-bus-only \
    "$bin/bus_lookup_bench" "a bus known only to the session bus"
if [ "$wayland" = yes ]; then
    tests/wayland/with-sway.sh tests/accessibility/with-a11y-bus.sh "$bin/bus_lookup_bench" "a Wayland session's bus"
fi
if [ "$wayland" = yes ]; then
    echo "== 3d. Start-up in a Wayland session (sway, headless) =="
    tests/wayland/with-sway.sh "$bin/wayland_startup_bench" "$PWD/$bin/cpuidview" "$PWD/$bin/minimal_window"
fi
echo "== 4. The Windows click under Wine =="
scripts/bench-windows.sh
