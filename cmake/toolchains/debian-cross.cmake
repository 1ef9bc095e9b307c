# SPDX-License-Identifier: MIT
# What every Debian cross build here shares; a toolchain file sets VELMORA_CROSS_TRIPLET (the
# GNU triplet, also Debian's multiarch directory name) and VELMORA_CROSS_QEMU, then includes this.
#
# The compiler is Debian's g++-TRIPLET; the target's own libraries (GoogleTest, libvterm,
# libfaketime for the tests) are Debian's packages of that architecture, installed beside the
# machine's own with `dpkg --add-architecture`, so they live in /usr/lib/TRIPLET and
# /usr/include. The tests run under qemu-user, with no -L: the target's loader and libc are
# those multiarch packages, found where a real system of that kind has them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${VELMORA_CROSS_TRIPLET}-g++)
# Not every CMake finds it from the cross compiler; find_library, find_package and the tests'
# find_file look in /usr/lib/TRIPLET by it.
set(CMAKE_LIBRARY_ARCHITECTURE ${VELMORA_CROSS_TRIPLET})

# The static build of qemu-user: a dynamic one would itself be started by the machine's own
# loader, which complains about every target library in LD_PRELOAD (the tests preload
# libfaketime) on standard error.
find_program(VELMORA_CROSS_EMULATOR NAMES ${VELMORA_CROSS_QEMU}-static ${VELMORA_CROSS_QEMU})
if(VELMORA_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_CROSS_EMULATOR})
endif()

# pkg-config must read the target's .pc files, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VELMORA_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
