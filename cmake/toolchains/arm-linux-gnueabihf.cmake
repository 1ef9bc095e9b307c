# SPDX-License-Identifier: MIT
# 32-bit ARM Linux with hardware floating point, ARMv7 and later (Debian armhf; a Raspberry Pi
# from the Pi 2 and Zero 2 on with a 32-bit system, not the ARMv6 Pi 1 and Zero).
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
#   bash scripts/release.sh --target linux-armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VELMORA_CROSS_TRIPLET arm-linux-gnueabihf)
set(VELMORA_CROSS_QEMU qemu-arm)
# The release archive's name for it, and readelf's name of the machine, for the tests.
set(VELMORA_TARGET linux-armhf)
set(VELMORA_TARGET_MACHINE ARM)
# GCC 7.1 fixed how some class objects passed by value follow the ARM procedure call standard,
# and notes every place where that may differ from what GCC 5 and 6 made (-Wpsabi). That matters
# only when linking code those compilers built, which nothing here does; the notes bury a build's
# real output.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
