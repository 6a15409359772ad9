#!/usr/bin/env bash
# Runs a command on a private virtual X screen of its own, so that tests
# never touch the user's display and can run side by side.
#   tests/with-xvfb.sh [--wm openbox|twm] command [args...]
# With --wm, a real window manager manages that screen first; the command
# starts only once it is managing, and sees its name in TEST_WINDOW_MANAGER
# ("none" without one). The window manager's settings are the ones in
# tests/wm/; it gets a HOME of its own that is removed afterwards.
# XVFB_SCREEN (width x height x depth) and XVFB_DPI change the screen;
# XVFB_SCREEN1 adds a second screen (DISPLAY=:N.1) of that size.
# The command sees that screen only: not a Wayland session the caller is in,
# where a program built on FLTK 1.4 would open its window instead.
set -euo pipefail
unset WAYLAND_DISPLAY
here=$(cd "$(dirname "$0")" && pwd)
wm=none
if [ "${1:-}" = --wm ]; then
    wm=${2:?"--wm needs openbox or twm"}
    shift 2
fi
case "$wm" in none | openbox | twm) ;; *) echo "with-xvfb.sh: unknown window manager '$wm'" >&2; exit 2 ;; esac

fifo=$(mktemp -u)
mkfifo "$fifo"
wm_pid=
wm_home=
cleanup() {
    set +e
    [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; }
    [ -n "$wm_home" ] && rm -rf "$wm_home"
    [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
    rm -f "$fifo"
}
# The screen takes a display number from 100 up, never the first 33: a
# Wayland compositor's Xwayland can only have one of those, and the suites
# of two releases run side by side on this machine share one namespace of
# X sockets (the abstract ones), so that screens of their own, taking the
# lowest free number, would leave the compositor none. A number taken by
# another server makes Xvfb end at once, and the next one is tried.
xvfb=
trap cleanup EXIT
first=$((100 + RANDOM % 800))
display=
for offset in $(seq 0 99); do
    number=$(((first - 100 + offset) % 800 + 100))
    Xvfb ":$number" -displayfd 4 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" ${XVFB_SCREEN1:+-screen 1 "$XVFB_SCREEN1"} \
        ${XVFB_DPI:+-dpi "$XVFB_DPI"} -nolisten tcp -noreset 4>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    if read -r -t 20 display <"$fifo"; then break; fi
    wait "$xvfb" 2>/dev/null || true
    display=
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# A window manager has taken the screen once it has claimed the root window
# (openbox names itself there, twm creates its own windows on it) and a
# window mapped after that is reparented into its frame. A probe mapped any
# earlier is adopted at the window manager's start-up, which xmessage does
# not always survive.
probe=
claimed() {
    if [ "$wm" = openbox ]; then
        xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q "= 4"
    else
        [ "$(xwininfo -root -children 2>/dev/null | grep -c '^ *0x')" -gt 0 ]
    fi
}
managing() {
    if [ -z "$probe" ]; then
        claimed || return 1
        xmessage -title with-xvfb-probe -geometry +0+0 probe >/dev/null 2>&1 &
        probe=$!
    fi
    local tree root parent
    tree=$(xwininfo -name with-xvfb-probe -tree 2>/dev/null) || return 1
    root=$(awk '/Root window id:/ {print $4}' <<<"$tree")
    parent=$(awk '/Parent window id:/ {print $4}' <<<"$tree")
    [ -n "$parent" ] && [ "$parent" != "$root" ]
}

if [ "$wm" != none ]; then
    wm_home=$(mktemp -d)
    mkdir -p "$wm_home/config" "$wm_home/cache" "$wm_home/data"
    wm_env=(env HOME="$wm_home" XDG_CONFIG_HOME="$wm_home/config" XDG_CACHE_HOME="$wm_home/cache"
            XDG_DATA_HOME="$wm_home/data" XDG_CONFIG_DIRS="$wm_home/config")
    if [ "$wm" = openbox ]; then
        "${wm_env[@]}" openbox --sm-disable --config-file "$here/wm/openbox-rc.xml" >"$wm_home/log" 2>&1 &
    else
        "${wm_env[@]}" twm -f "$here/wm/twmrc" >"$wm_home/log" 2>&1 &
    fi
    wm_pid=$!
    managing=no
    for _ in $(seq 200); do
        if managing; then managing=yes; break; fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ -n "$probe" ]; then
        kill "$probe" 2>/dev/null; wait "$probe" 2>/dev/null || true
        while xwininfo -name with-xvfb-probe >/dev/null 2>&1; do sleep 0.02; done
    fi
    if [ "$managing" != yes ]; then
        echo "with-xvfb.sh: $wm did not take the screen" >&2
        cat "$wm_home/log" >&2
        exit 1
    fi
fi
TEST_WINDOW_MANAGER=$wm "$@"
