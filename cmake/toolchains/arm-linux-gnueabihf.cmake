# 32-bit ARM Linux with hardware floating point, ARMv7 and later (Debian armhf; a Raspberry Pi
# from the Pi 2 and Zero 2 on with a 32-bit system, not the ARMv6 Pi 1 and Zero).
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VELMORA_CROSS_TRIPLET arm-linux-gnueabihf)
set(VELMORA_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
