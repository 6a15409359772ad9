#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: sway on its headless
# backend (no screen, no input devices, no Xwayland unless asked), as an
# ordinary user, with a private runtime folder, so that tests never touch
# the user's session and can run side by side.
#   tests/wayland/with-sway.sh [--scale S] [--xwayland] command [args...]
# The command sees WAYLAND_DISPLAY, SWAYSOCK and XDG_RUNTIME_DIR of that
# session, and no DISPLAY; with --xwayland, DISPLAY names the session's
# Xwayland server, as a desktop's Wayland session gives it to its programs. The compositor runs as the calling user; when
# that is root, as `nobody` (root still reaches its sockets), since a
# compositor is a user's program. --scale sets the output's scale (1 unless
# given). The compositor's settings are written afresh for each run.
set -euo pipefail
scale=1
xwayland=disable
while [ $# -gt 0 ]; do
    case "$1" in
        --scale) scale=${2:?"--scale needs a number"}; shift 2 ;;
        --xwayland) xwayland=enable; shift ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--scale S] [--xwayland] command [args...]" >&2; exit 2; }
tools=(sway swaymsg setpriv)
[ "$xwayland" = enable ] && tools+=(Xwayland xhost xprop)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || {
        echo "with-sway.sh: no '$tool' (scripts/install-deps.sh test installs sway on Debian 13)" >&2
        exit 3
    }
done

runtime=$(mktemp -d "${TMPDIR:-/tmp}/cpuidview-sway.XXXXXX")
chmod 755 "$runtime" # the compositor's user must reach its own folder inside
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
fi
session="$runtime/session"
mkdir -m 700 "$session"
[ "$(id -u)" -eq 0 ] && chown nobody: "$session"
# Windows float as on a desktop, where they keep the size they ask for;
# sway would otherwise tile them over the whole output.
cat >"$runtime/config" <<EOF
xwayland $xwayland
output HEADLESS-1 resolution 3200x2000 position 0 0 scale $scale
default_border normal 2
for_window [app_id=".*"] floating enable
focus_follows_mouse no
EOF

sway_pid=
cleanup() {
    set +e
    if [ -n "$sway_pid" ]; then
        kill "$sway_pid" 2>/dev/null
        wait "$sway_pid" 2>/dev/null
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT
"${as_user[@]}" env -i PATH="$PATH" HOME="$session" XDG_RUNTIME_DIR="$session" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$runtime/config" >"$runtime/sway.log" 2>&1 &
sway_pid=$!

# The session is up once its control socket answers and its output exists.
export XDG_RUNTIME_DIR="$session"
for _ in $(seq 200); do
    SWAYSOCK=$(find "$session" -maxdepth 1 -name 'sway-ipc.*.sock' -print -quit)
    if [ -n "$SWAYSOCK" ] && SWAYSOCK=$SWAYSOCK swaymsg -t get_outputs 2>/dev/null | grep -q HEADLESS-1; then
        break
    fi
    SWAYSOCK=
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$SWAYSOCK" ]; then
    echo "with-sway.sh: sway did not start" >&2
    cat "$runtime/sway.log" >&2
    exit 1
fi
socket=$(find "$session" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' -printf '%f\n' -quit)
export SWAYSOCK WAYLAND_DISPLAY="$socket"
unset DISPLAY
# An output set up before it existed keeps its defaults: say it again.
swaymsg output HEADLESS-1 scale "$scale" >/dev/null
if [ "$xwayland" = enable ]; then
    # The X display's name is in the compositor's environment alone: a
    # program it starts writes it down, and lets this user in where the
    # compositor's user is another (Xwayland lets in only its own).
    swaymsg exec "xhost +si:localuser:$(id -un) >/dev/null 2>&1 || true && echo \"\$DISPLAY\" >\"\$XDG_RUNTIME_DIR/x-display\"" >/dev/null
    for _ in $(seq 200); do
        DISPLAY=$(cat "$session/x-display" 2>/dev/null || true)
        [ -n "$DISPLAY" ] && DISPLAY=$DISPLAY xprop -root >/dev/null 2>&1 && break
        DISPLAY=
        sleep 0.05
    done
    if [ -z "$DISPLAY" ]; then
        echo "with-sway.sh: Xwayland did not start (${DISPLAY:-no display named})" >&2; ls -la "$session" >&2
        cat "$runtime/sway.log" >&2
        exit 1
    fi
    export DISPLAY
fi
set +e
"$@"
status=$?
set -e
exit "$status"
