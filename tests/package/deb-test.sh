#!/usr/bin/env bash
# The Debian package as a user installs it: `apt install ./cpuidview_*.deb`
# in a throwaway Debian root that has nothing of the project's, made from a
# bare one (debootstrap --variant=minbase), so that what the program needs
# comes only through the package's dependencies. Then the Exec line of its
# menu entry, run in that root on a virtual screen of this side, opens
# Form1, a click fills the memo, and closing the window ends it with 0.
#   deb-test.sh [--into RELEASE [--refused]] <package.deb> [<xdrive>]
# The root is of the release the package was built for, which its version
# names (1.0~deb12: bookworm, 1.0~deb13: trixie), with that release's own
# Debian sources. --into puts it into another release's root instead: a
# Debian 12 package into Debian 13 installs and starts there; with
# --refused, apt has to refuse it for unmet dependencies (a Debian 13
# package offered to Debian 12), and nothing is forced. xdrive is needed
# only where the program is started.
# Needs root (chroot and mounts): without it only the package's fields and
# files are checked, and it says so. The bare root is the tarball that
# CPUIDVIEW_BARE_ROOT names, or the CI's cached one for the release
# (CPUIDVIEW_CI_CACHE, /var/cache/cpuidview-ci) where it is there, or one
# that debootstrap makes now and keeps beside the package for the next run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
into='' refused=no
while [ $# -gt 0 ]; do
    case "$1" in
    --into) into=$2; shift 2 ;;
    --refused) refused=yes; shift ;;
    *) break ;;
    esac
done
if [ $# -lt 1 ] || { [ "$refused" = no ] && [ $# -lt 2 ]; }; then
    echo "usage: $0 [--into RELEASE [--refused]] <package.deb> [<xdrive>]" >&2
    exit 2
fi
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
xdrive=
[ $# -lt 2 ] || xdrive=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(dirname "$deb")

fail() { echo "FAIL: $*"; exit 1; }

# The Debian release a version's suffix names, by its code name.
release_of_version() {
    case "$1" in
    *~deb12) echo bookworm ;;
    *~deb13) echo trixie ;;
    *) return 1 ;;
    esac
}

echo "== the package's fields and files"
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
echo "Version: $version"
built_for=$(release_of_version "$version") || fail "the version $version names no Debian release (~deb12, ~deb13)"
[ "$(basename "$deb")" = "cpuidview_${version}_${arch}.deb" ] ||
    fail "the file is $(basename "$deb"), not cpuidview_${version}_${arch}.deb"
# Tested on the Debian machine that built it (no --into), its version names
# this machine's release.
if [ -z "$into" ] && grep -qx 'ID=debian' /etc/os-release 2>/dev/null; then
    here_release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release | tr -d '"')
    [ "$here_release" = "$built_for" ] ||
        fail "a package for $built_for, tested on $here_release: built elsewhere, name the release with --into"
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The library packages by the names of either release: Debian 13 renamed
# several (the t64 ones) and has FLTK 1.4 as well as 1.3.
for needed in libc6 'libstdc\+\+6' libx11-6 'libfltk1\.[34](t64)?' 'libatk1\.0-0(t64)?' 'libatk-bridge2\.0-0(t64)?'; do
    printf '%s\n' "${depends//[,|]/$'\n'}" | awk '{print $1}' | grep -Eqx "$needed" || fail "Depends lacks $needed"
done
case "$built_for" in
bookworm) tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Fqx libfltk1.3 || fail "a Debian 12 package without libfltk1.3" ;;
*) tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Eqx 'libfltk1\.3t64|libfltk1\.4' ||
    fail "a $built_for package whose FLTK is not by that release's name (libfltk1.3t64 or libfltk1.4)" ;;
esac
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

# --- A bare root of the release -------------------------------------------
release=${into:-$built_for}
# shellcheck source=SCRIPTDIR/../../scripts/lib/debian-root.sh
. "$here/../../scripts/lib/debian-root.sh"
debian_root_find_sources "$release" || fail "no Debian $release sources to make the root from"
bare=${CPUIDVIEW_BARE_ROOT:-}
if [ -z "$bare" ]; then
    bare=$(find "$debian_root_ci_cache" -maxdepth 1 -name "$release-minbase-*.tar" -printf '%T@ %p\n' 2>/dev/null |
        sort -rn | head -n 1 | cut -d' ' -f2- || true)
fi
if [ -z "$bare" ]; then
    bare=$work/$release-minbase.tar
    if [ ! -f "$bare" ]; then
        echo "== a bare $release root: debootstrap --variant=minbase $release $debian_root_mirror"
        debian_root_bootstrap "$bare" "$work" || fail "debootstrap"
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
debian_root_unpack "$bare" "$root"
mount_in /proc -t proc proc
mount_in /dev --bind /dev
mount_in /tmp -t tmpfs -o mode=1777 tmpfs
cp "$deb" "$root/tmp/"

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive "$@"
}
echo "== apt install ./$(basename "$deb") into $release"
start=$SECONDS
in_root sh -c "apt-get update -q >/tmp/apt-update.log 2>&1" || { tail -n 30 "$root/tmp/apt-update.log"; fail "apt-get update"; }
status=0
in_root sh -c "cd /tmp && apt install -y -q ./$(basename "$deb") >/tmp/apt.log 2>&1" || status=$?
if [ "$refused" = yes ]; then
    # Refused by apt's resolver for what the release lacks, before dpkg
    # sees the package: nothing of it is unpacked.
    [ "$status" -ne 0 ] || fail "apt installed the $built_for package into $release"
    grep -q 'unmet dependencies' "$root/tmp/apt.log" || { tail -n 30 "$root/tmp/apt.log"; fail "apt failed, but not for unmet dependencies"; }
    # shellcheck disable=SC2016 # a dpkg-query format
    ! in_root dpkg-query -W -f='${Status}' cpuidview 2>/dev/null | grep -q 'install ok' ||
        fail "the package is installed in spite of apt's refusal"
    [ ! -e "$root/usr/bin/cpuidview" ] || fail "the program was unpacked in spite of apt's refusal"
    echo "ok: apt refuses the $built_for package on $release (status $status):"
    sed -n '/unmet dependencies/,/^E:/p' "$root/tmp/apt.log" | sed 's/^/    /'
    exit 0
fi
[ "$status" -eq 0 ] || { tail -n 30 "$root/tmp/apt.log"; fail "apt install"; }
# shellcheck disable=SC2016 # a dpkg-query format
echo "installed with its dependencies in $((SECONDS - start)) s:" \
    "$(in_root dpkg-query -W -f='${binary:Package}\n' | wc -l) packages in the root"

exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/cpuidview.desktop" | head -n 1)
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
exec_line=$(sed -E 's/ ?%[fFuUdDnNickvm]//g' <<<"$exec_line")
echo "== its menu entry's Exec line: $exec_line"

# On a virtual screen of this side, reached from the root through its
# socket; Button1 and the memo's lines where the form description puts them.
# shellcheck source=SCRIPTDIR/../../scripts/lib/form-layout.sh
. "$here/../../scripts/lib/form-layout.sh"
button=$(form_control_centre "$here/../../main_window/Unit1.form" Button1)
memo=$(form_memo_text "$here/../../main_window/Unit1.form" Memo1)
export root exec_line xdrive button memo release
# shellcheck disable=SC2016 # expanded by the inner shell
"$here/../with-xvfb.sh" bash -c '
    set -euo pipefail
    read -r button_x button_y <<<"$button"
    read -ra memo_text <<<"$memo"
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    trap "umount -l \"$root/tmp/.X11-unix\"" EXIT
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin DISPLAY="$DISPLAY" sh -c "$exec_line" &
    program=$!
    "$xdrive" wait Form1 || { kill $program; exit 1; }
    "$xdrive" lines Form1 1 "${memo_text[@]}"
    "$xdrive" click Form1 "$button_x" "$button_y"
    # Nine lines, as many as the memo shows of them.
    "$xdrive" lines Form1 5 "${memo_text[@]}"
    "$xdrive" close Form1
    status=0
    wait $program || status=$?
    [ $status -eq 0 ] || { echo "FAIL: the program ended with $status"; exit 1; }
    echo "ok: on $release, Form1 opened from the menu entry, a click filled the memo, closing ended it with 0"
'
