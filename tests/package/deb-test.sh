#!/usr/bin/env bash
# The Debian package as a user installs it: `apt install ./cpuidview_*.deb`
# in a throwaway Debian 12 root that has nothing of the project's, made
# from a bare one (debootstrap --variant=minbase), so that what the program
# needs comes only through the package's dependencies. Then the Exec line
# of its menu entry, run in that root on a virtual screen of this side,
# opens Form1, a click fills the memo, and closing the window ends it with 0.
#   deb-test.sh <package.deb> <xdrive>
# Needs root (chroot and mounts): without it only the package's fields and
# files are checked, and it says so. The bare root is the tarball that
# CPUIDVIEW_BARE_ROOT names, or the CI's cached one (CPUIDVIEW_CI_CACHE,
# /var/cache/cpuidview-ci) where it is there, or one that debootstrap makes
# now and keeps beside the package for the next run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
xdrive=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(dirname "$deb")

fail() { echo "FAIL: $*"; exit 1; }

echo "== the package's fields and files"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libc6 libfltk1.3 libstdc++6 libx11-6 libatk1.0-0 libatk-bridge2.0-0; do
    tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Fqx "$needed" || fail "Depends lacks $needed"
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/cpuidview ./usr/share/applications/cpuidview.desktop; do
    grep -qx "$file" <<<"$files" || fail "the package lacks $file"
done
grep -Eq '^\./usr/lib/.*/libcpuidview_runtime\.so$' <<<"$files" || fail "the package lacks the run-time library"
grep -Eq '^\./usr/lib/.*/libcpuidview_classes\.so$' <<<"$files" || fail "the package lacks the class library"
grep -Eq '^\./usr/lib/.*/libcpuidview_accessibility\.so$' <<<"$files" || fail "the package lacks the accessibility module"
icon=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/cpuidview.desktop | sed -n 's/^Icon=//p')
[ -n "$icon" ] || fail "the desktop entry names no icon"
grep -Eq "^\./usr/share/(icons|pixmaps)/.*${icon##*/}" <<<"$files" ||
    grep -Eq "^\./usr/share/(icons|pixmaps)/.*/${icon}\.(png|svg|xpm)$" <<<"$files" || fail "the package lacks its icon $icon"
echo "ok: dependencies, program, libraries, desktop entry and icon"

if [ "$(id -u)" -ne 0 ]; then
    echo "Not root: the package is not installed into a fresh root here (the CI does that, as root)."
    exit 0
fi

# --- A bare Debian 12 root ------------------------------------------------
mirror() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && awk '/^URIs:/ {print $2; exit}' "$f" && return
    done
    awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1
}
bare=${CPUIDVIEW_BARE_ROOT:-}
if [ -z "$bare" ]; then
    bare=$(ls -t "${CPUIDVIEW_CI_CACHE:-/var/cache/cpuidview-ci}"/bookworm-minbase-*.tar 2>/dev/null | head -n 1 || true)
fi
if [ -z "$bare" ]; then
    bare=$work/bookworm-minbase.tar
    if [ ! -f "$bare" ]; then
        url=$(mirror)
        url=${url:-http://deb.debian.org/debian}
        echo "== a bare Debian 12 root: debootstrap --variant=minbase bookworm $url"
        dir=$(mktemp -d "$work/debootstrap.XXXXXX")
        # Over https the root needs the certificates to reach the mirror again.
        include=()
        case "$url" in https://*) include=(--include=ca-certificates) ;; esac
        debootstrap --variant=minbase "${include[@]}" bookworm "$dir" "$url" >"$work/debootstrap.log" 2>&1 ||
            { tail -n 20 "$work/debootstrap.log"; rm -rf --one-file-system "$dir"; fail "debootstrap"; }
        tar -C "$dir" --numeric-owner -cpf "$bare.part" .
        mv "$bare.part" "$bare"
        rm -rf --one-file-system "$dir"
    fi
fi
echo "== a throwaway root from $bare"

root=$(mktemp -d "$work/root.XXXXXX")
mounts=()
cleanup() {
    set +e
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}"; done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
mount_in() {
    local target=$root$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounts+=("$target")
}
tar -C "$root" --numeric-owner -xpf "$bare"
chmod 755 "$root"
# This machine's Debian sources and the way it reaches them.
rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && cp "$f" "$root$f"
done
apt-config dump | grep -E '^Acquire::(https?::Proxy|Check-Valid-Until|Check-Date) ' >"$root/etc/apt/apt.conf.d/90machine" || true
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
mount_in /proc -t proc proc
mount_in /dev --bind /dev
mount_in /tmp -t tmpfs -o mode=1777 tmpfs
cp "$deb" "$root/tmp/"

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive "$@"
}
echo "== apt install ./$(basename "$deb")"
start=$SECONDS
in_root sh -c "apt-get update -q >/tmp/apt.log 2>&1 && cd /tmp && apt install -y -q ./$(basename "$deb") >>/tmp/apt.log 2>&1" ||
    { tail -n 30 "$root/tmp/apt.log"; fail "apt install"; }
echo "installed with its dependencies in $((SECONDS - start)) s:" \
    "$(in_root dpkg-query -W -f='${binary:Package}\n' | wc -l) packages in the root"

exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/cpuidview.desktop" | head -n 1)
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
exec_line=$(sed -E 's/ ?%[fFuUdDnNickvm]//g' <<<"$exec_line")
echo "== its menu entry's Exec line: $exec_line"

# On a virtual screen of this side, reached from the root through its socket.
export root exec_line xdrive
"$here/../with-xvfb.sh" bash -c '
    set -euo pipefail
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    trap "umount -l \"$root/tmp/.X11-unix\"" EXIT
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin DISPLAY="$DISPLAY" sh -c "$exec_line" &
    program=$!
    "$xdrive" wait Form1 || { kill $program; exit 1; }
    "$xdrive" lines Form1 1 324 76 401 81
    "$xdrive" click Form1 213 84
    # Nine lines, as many as the memo shows of them.
    "$xdrive" lines Form1 5 324 76 401 81
    "$xdrive" close Form1
    status=0
    wait $program || status=$?
    [ $status -eq 0 ] || { echo "FAIL: the program ended with $status"; exit 1; }
    echo "ok: Form1 opened from the menu entry, a click filled the memo, closing ended it with 0"
'
