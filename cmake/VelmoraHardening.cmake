# SPDX-License-Identifier: MIT
# The hardening Debian gives its packages (dpkg-buildflags with hardening=+all, less what only
# some packages want), for every build of the programs a caller meets: position-independent
# executables, a stack protector, checked libc calls, and relocations bound at start and then
# made read-only. The Debian package and the release archives build with the same flags, so a
# build from source is as hard as a packaged one, whatever CFLAGS the builder had.
option(VELMORA_HARDEN "Build with the stack protector, _FORTIFY_SOURCE, PIE and -z relro -z now" ON)

if(VELMORA_HARDEN)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  add_compile_options(-fstack-protector-strong)
  # _FORTIFY_SOURCE works only when optimizing (glibc warns otherwise, and the test command's
  # warnings are errors), and a builder's own CPPFLAGS may set it already.
  if(NOT "${CMAKE_CXX_FLAGS} $ENV{CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
