#!/usr/bin/env bash
# Builds the two packages that users install:
#   build/windows/package/cpuidview-<version>-windows-x86.zip  (and the folder
#       build/windows/package/cpuidview/ it is made of)
#   build/package/package/cpuidview_<version>~deb<release>_amd64.deb
set -euo pipefail
# What the packages install is everyone's to read and root's alone to
# change, whatever the umask of the user who builds them (a user's own
# group is often allowed to write).
umask 022
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

# The Windows build makes its folder and zip as part of the build.
scripts/build-windows.sh >/dev/null

# The Debian package from a release build for /usr, which is where its
# desktop entry points.
cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)" >/dev/null
(cd build/package && cpack -G DEB >cpack.log 2>&1) || { cat build/package/cpack.log; exit 1; }

zip=$(ls -t build/windows/package/cpuidview-*-windows-x86.zip | head -n 1)
deb=$(ls -t build/package/package/cpuidview_*.deb | head -n 1)
echo "Windows: $PWD/$zip ($(du -k "$zip" | cut -f1) KiB; unpacked $(du -sk build/windows/package/cpuidview | cut -f1) KiB)"
echo "Debian:  $PWD/$deb ($(du -k "$deb" | cut -f1) KiB)"
