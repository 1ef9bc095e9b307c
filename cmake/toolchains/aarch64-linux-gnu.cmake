# SPDX-License-Identifier: MIT
# 64-bit ARM Linux (Raspberry Pi 3, 4 and 5 with a 64-bit system; Debian arm64).
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#   bash scripts/release.sh --target linux-aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VELMORA_CROSS_TRIPLET aarch64-linux-gnu)
set(VELMORA_CROSS_QEMU qemu-aarch64)
# The aarch64 preset runs qemu with QEMU_CPU=max,pauth-impdef=on: qemu's own emulation of
# pointer authentication kept the slowest tests over two minutes each, where armhf takes six
# seconds.
# The release archive's name for it, and readelf's name of the machine, for the tests.
set(VELMORA_TARGET linux-aarch64)
set(VELMORA_TARGET_MACHINE AArch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
