#!/usr/bin/env bash
# Runs a command with a D-Bus session bus and an accessibility bus of its
# own, as a desktop gives them to its programs: on the X screen that DISPLAY
# names the bus's launcher names the accessibility bus on the screen's root
# window (AT_SPI_BUS); in a Wayland session (no DISPLAY) the session bus
# names it (org.a11y.Bus), where the program then looks for it. With
# --session-bus-only the launcher is started without DISPLAY, so that only
# the session bus names the bus, as when it started before the X server.
#   tests/accessibility/with-a11y-bus.sh [--session-bus-only] command [args...]
set -euo pipefail
if [ "${1:-}" = --session-bus-only ]; then
    export WITH_A11Y_BUS_OFF_SCREEN=1
    shift
fi
if [ -z "${WITH_A11Y_BUS_INSIDE:-}" ]; then
    exec env WITH_A11Y_BUS_INSIDE=1 dbus-run-session -- "$0" "$@"
fi
unset WITH_A11Y_BUS_INSIDE
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
if [ -z "$launcher" ]; then
    echo "with-a11y-bus.sh: no at-spi-bus-launcher (scripts/install-deps.sh test installs at-spi2-core)" >&2
    exit 3
fi
home=$(mktemp -d)
# A Wayland session's socket, named in the runtime folder replaced here.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ]; then
    export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
fi
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
launcher_env=()
[ -n "${WITH_A11Y_BUS_OFF_SCREEN:-}" ] && launcher_env=(-u DISPLAY)
unset WITH_A11Y_BUS_OFF_SCREEN
env "${launcher_env[@]}" "$launcher" --launch-immediately >"$home/launcher.log" 2>&1 &
pid=$!
cleanup() {
    set +e
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # The root window's name goes with the bus, or a later program would look for it there.
    [ -n "${DISPLAY:-}" ] && xprop -root -remove AT_SPI_BUS 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
named() {
    if [ -n "${DISPLAY:-}" ] && [ ${#launcher_env[@]} -eq 0 ]; then
        xprop -root AT_SPI_BUS 2>/dev/null | grep -q =
    else
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
    fi
}
for _ in $(seq 200); do
    named && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
if ! named; then
    echo "with-a11y-bus.sh: the accessibility bus did not start" >&2
    cat "$home/launcher.log" >&2
    exit 1
fi
"$@"
