#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything for an ARM system with Debian's cross compiler (warnings as errors; no
# sanitizers: LeakSanitizer cannot work under qemu-user, and the native run has them) and runs
# every test under qemu-user: the tests start the programs as any program, through the
# kernel's binfmt_misc, and the shipped tests build and check the target's programs. Left out:
# the tests labelled native_only, which build for this machine whatever the toolchain (with
# this machine's clang, say) and so would repeat the native run.
#   test-cross.sh aarch64|armhf
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=test-cross.sh
help_text="Usage: bash scripts/test-cross.sh aarch64|armhf
Builds everything for 64-bit (aarch64) or 32-bit (armhf) ARM with Debian's
cross compiler in build-aarch64/ or build-armhf/ and runs every test under
qemu-user. It installs the cross compiler and the target's libraries, adds the
target's architecture to dpkg and mounts binfmt_misc when missing.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 1 "$@"
set -- "${operands[@]}"
case ${1:-} in
    aarch64) debian=arm64 triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
    armhf) debian=armhf triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
    '') usage_error "no target given: aarch64 or armhf" ;;
    *) usage_error "unknown target '$1': aarch64 or armhf" ;;
esac
. "$root/scripts/packages.sh"

# The tools that the tests run on this machine's side.
install_missing cmake make pkg-config faketime ansilove imagemagick mandoc inetutils-telnetd \
    socat python3
# The target's libraries come as packages of its own architecture, beside the machine's.
add_architectures "$debian"
install_missing "g++-$triplet" qemu-user-static binfmt-support \
    "libc6:$debian" "libstdc++6:$debian" "libgtest-dev:$debian" "libgmock-dev:$debian" \
    "libvterm-dev:$debian" "libfaketime:$debian"

# The tests start the target's programs as any program (fork and exec), so the kernel must hand
# them to qemu itself.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || $sudo mount binfmt_misc -t binfmt_misc "$binfmt"
[ "$(head -n 1 "$binfmt/$qemu" 2>/dev/null)" = enabled ] || $sudo update-binfmts --enable "$qemu"

build="$root/build-$1"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triplet.cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300 -LE native_only
