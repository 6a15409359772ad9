#!/usr/bin/env bash
# Installs the Debian packages that a task of this project needs and that
# are not installed yet. Usage: scripts/install-deps.sh run|test|windows|bench|package
set -euo pipefail

# The toolkit's line follows the release: Debian 12 has FLTK 1.3 only; from
# Debian 13 on the program is built on FLTK 1.4, its native Wayland client.
release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
case "$release" in
    # FLTK 1.3 draws with one Xft font: the backend's font fallback builds on Xft and fontconfig.
    bookworm) toolkit="libfltk1.3-dev libxft-dev" wayland_session=() ;;
    # The toolkit draws its Wayland title bars through libdecor, which
    # needs one of its plugins (a desktop has one; a minimal system does not).
    *) toolkit="libfltk1.4-dev libdecor-0-plugin-1-cairo" wayland_session=(sway wtype wl-clipboard grim) ;;
esac
# Every Linux build makes the accessibility module too (the package and fuzz presets as well).
read -ra toolkit <<<"$toolkit"
packages=(cmake g++ make pkg-config "${toolkit[@]}" fonts-dejavu-core libatk1.0-dev libatk-bridge2.0-dev)
# The run, test and bench commands all configure the linux preset, and with
# it every test: what that configure step looks for goes here, once for all.
linux_preset=(libgtest-dev libxtst-dev libpng-dev libxft-dev)
# A session with an accessibility bus of its own, and a screen reader's view of it.
a11y_bus=(dbus-daemon at-spi2-core)
# An X client in a Wayland session: sway with Xwayland, on either release (xhost lets the test's user in).
xwayland_session=(sway xwayland x11-xserver-utils)
case "${1:-run}" in
    run) packages+=("${linux_preset[@]}" xvfb x11-utils imagemagick) ;;
    test) packages+=("${linux_preset[@]}" xvfb x11-utils clang libclang-rt-dev llvm openbox twm cpuid desktop-file-utils xclip strace fonts-wqy-microhei fonts-symbola "${a11y_bus[@]}" python3-pyatspi python3-tk uim-xim uim-anthy anthy x11-xkb-utils locales orca python3-gi gir1.2-gtk-3.0 "${wayland_session[@]}" "${xwayland_session[@]}") ;;
    windows) packages+=(g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest wine wine32 xvfb) ;;
    bench) packages+=("${linux_preset[@]}" xvfb libbenchmark-dev x11-utils "${a11y_bus[@]}" "${wayland_session[@]}") ;;
    package) packages+=(dpkg-dev file) ;;
    *) echo "usage: $0 run|test|windows|bench|package" >&2; exit 2 ;;
esac
# The test command builds the Debian package and installs it into a root of its own.
if [ "${1:-run}" = test ]; then packages+=(dpkg-dev file debootstrap); fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "$0: installing packages needs root, and there is no sudo here: run this once as root." >&2
        exit 1
    fi
}

needs_i386=no
for p in "${packages[@]}"; do
    [ "$p" = wine32 ] && needs_i386=yes
done
if [ "$needs_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
    name="$p"
    [ "$p" = wine32 ] && name="wine32:i386"
    if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$name")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    start=$SECONDS
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    echo "Installed ${#missing[@]} packages in $((SECONDS - start)) s."
fi

# Some font packages change their folders after the font cache was rebuilt
# for them (Debian 12's fonts-urw-base35, which ImageMagick brings, does), so
# that the system's cache is out of date and every program that uses
# fontconfig writes a cache of its own into the user's home. A desktop's
# cache is current; this machine's is made so too. It scans only folders
# whose cache is out of date.
if [ "${#missing[@]}" -gt 0 ] && command -v fc-cache >/dev/null; then
    as_root fc-cache -s
fi
