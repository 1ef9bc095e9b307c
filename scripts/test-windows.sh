#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 from this tree and runs their tests under wine: the
# platform's Windows files in a test program, and the door (through a Windows board, on a real
# socket) and setup compared byte for byte with the Linux build's.
#
#   bash scripts/test-windows.sh LINUX-BUILD-DIRECTORY
#
# One wineserver stays up for the whole run, in a wine prefix inside the build directory: each
# program then starts in a few hundredths of a second instead of most of one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"

if [ $# -ne 1 ] || [ ! -x "$1/door/velmora" ]; then
    echo "Usage: bash scripts/test-windows.sh LINUX-BUILD-DIRECTORY (holding door/velmora)" >&2
    exit 2
fi
linux_build=$(cd "$1" && pwd)

install_missing g++-mingw-w64-x86-64 wine wine64 googletest python3 faketime

build="$root/build-windows"
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# The first start makes the prefix; the tests' discovery at build time must not race for it.
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1

cmake -S "$root" -B "$build" --toolchain "$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DVELMORA_LINUX_BUILD="$linux_build" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j4 --timeout 120
