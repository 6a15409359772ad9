#!/usr/bin/env bash
# Cross-builds the 32-bit Windows program into build/windows/bin/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)"
echo "Windows program: $PWD/build/windows/bin/cpuidview.exe (with its DLLs beside it)"
echo "The folder to copy to a Windows machine, and its zip: $PWD/build/windows/package/"
