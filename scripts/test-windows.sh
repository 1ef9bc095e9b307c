#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows programs with mingw-w64 from this tree and runs their tests under wine: the
# platform's Windows files in a test program, and the door (through a Windows board, on a real
# socket) and setup compared byte for byte with the Linux build's.
#
# One wineserver, with wine's services booted once, stays up for the whole run in a wine prefix
# inside the build directory: each program then starts in a few hundredths of a second instead of
# most of one. Nothing of it is left running at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=test-windows.sh
help_text="Usage: bash scripts/test-windows.sh [LINUX-BUILD-DIRECTORY]
Readies the machine for the Windows leg (scripts/prepare-machine.sh windows
says what it changes), builds the Windows programs and their tests with
mingw-w64 in build-windows/ (preset windows) and runs the tests under wine,
comparing the door and setup with the Linux build's in LINUX-BUILD-DIRECTORY
(which holds door/velmora; build-test/ when none is named, built first when it
has no door), then checks the release zip. Builds and tests with VELMORA_JOBS
jobs, one per processor when unset.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 1 "$@"
set -- "${operands[@]}"
. "$root/scripts/packages.sh"
bash "$root/scripts/prepare-machine.sh" windows
if [ $# -eq 0 ]; then
    set -- "$root/build-test"
    if [ ! -x "$1/door/velmora" ]; then
        bash "$root/scripts/prepare-machine.sh" native
        (cd "$root" && cmake --preset test >/dev/null && cmake --build --preset test -j"$(job_count)")
    fi
fi
[ -x "$1/door/velmora" ] || usage_error "'$1' holds no door/velmora: build it first"
linux_build=$(cd "$1" && pwd)

build="$root/build-windows"
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
# The tests' wine session (tests/windows/wine-session.sh), up for the build's test discovery
# too; ctest's fixture ends it after the tests, and this script at its end, whatever happens.
wine=$(command -v wine)
session() {
    sh "$root/tests/windows/wine-session.sh" "$wine" "$1"
}
trap 'session down' EXIT
session up

cd "$root"
cmake --preset windows -DVELMORA_LINUX_BUILD="$linux_build" >/dev/null
cmake --build --preset windows -j"$(job_count)"
ctest --preset windows -j"$(job_count)"

# The release zip is a ready door directory: unpacked into an empty private directory, its door
# greets a local logon (comm type 0) on the console with the shipped settings and quotes.
output=$(mktemp -d)
trap 'session down; rm -rf "$output"' EXIT
bash "$root/scripts/release.sh" --target windows-x86_64 \
    --toolchain "$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    --build-dir "$build-release" --output "$output/release" >/dev/null
(cd "$output/release" && sha256sum -c --quiet SHA256SUMS)
mkdir -m 700 "$output/door"
unzip -q "$output/release"/velmora-*-windows-x86_64.zip -d "$output/door"
door=$(echo "$output/door"/velmora-*-windows-x86_64)
for file in velmora.exe setup.exe velmora-quotes.exe velmora.bat VELMORA.INI VELMORA.0 VELMORA.1 \
    LICENSE NEWS.md README.md docs/boards.md; do
    [ -f "$door/$file" ] || { echo "test-windows.sh: the zip has no $file" >&2; exit 1; }
done
# The documents are for Windows' own viewers: every line ends in CR LF.
for file in LICENSE NEWS.md README.md docs/boards.md; do
    ! grep -qv $'\r$' "$door/$file" ||
        { echo "test-windows.sh: $file in the zip has a line without CR LF" >&2; exit 1; }
done
printf '2\r\n0\r\n38400\r\nBoard\r\n1\r\nJoe Caller\r\nJOE\r\n' >"$door/DOOR32.SYS"
printf '0 0 0 0 0 0 2' >"$door/VELMORA.INI"
session up
greeting=$(cd "$door" && wine velmora.exe DOOR32.SYS </dev/null 2>/dev/null | tr -d '\r')
grep -q 'Joe' <<<"$greeting" ||
    { echo "test-windows.sh: the unpacked door greeted nobody:" >&2; echo "$greeting" >&2; exit 1; }
echo "Windows release zip: unpacked and run"
