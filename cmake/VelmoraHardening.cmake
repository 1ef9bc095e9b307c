# SPDX-License-Identifier: MIT
# The hardening Debian gives its packages (dpkg-buildflags with hardening=+all), for every build
# of the programs a caller meets: position-independent executables, a stack protector, checked
# libc calls, relocations bound at start and then made read-only, and where the target has them
# stack clash protection and control-flow protection (x86's CET, ARM's branch protection). The
# Debian package and the release archives build with the same flags, so a build from source is
# as hard as a packaged one, whatever CFLAGS the builder had.
option(VELMORA_HARDEN "Build with the stack protector, _FORTIFY_SOURCE, PIE and -z relro -z now" ON)

if(VELMORA_HARDEN)
  # The product is C++; bench/ builds its C do-nothing with these same flags.
  if(CMAKE_CXX_COMPILER_LOADED)
    set(language CXX)
  else()
    set(language C)
  endif()
  # The package's optimisation level, which _FORTIFY_SOURCE=2 is made for, unless the builder
  # chose another.
  if(CMAKE_${language}_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
    set(CMAKE_${language}_FLAGS_RELEASE "-O2 -DNDEBUG")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES ${language})
  add_compile_options(-fstack-protector-strong)
  include(CheckCompilerFlag)
  # Stack clash protection is an ELF system's guard page; mingw's GCC takes the flag and then
  # fails inside itself on Windows' unwind tables.
  set(flags -fcf-protection -mbranch-protection=standard)
  if(NOT WIN32)
    list(APPEND flags -fstack-clash-protection)
  endif()
  # A compiler that only warns about a flag for another machine (clang and ARM's branch
  # protection on x86) does not have it.
  set(CMAKE_REQUIRED_FLAGS -Werror)
  foreach(flag ${flags})
    string(MAKE_C_IDENTIFIER "velmora_${language}_has${flag}" known)
    check_compiler_flag(${language} ${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
  unset(CMAKE_REQUIRED_FLAGS)
  # _FORTIFY_SOURCE works only when optimizing (glibc warns otherwise, and the test command's
  # warnings are errors), and a builder's own CPPFLAGS may set it already.
  if(NOT "${CMAKE_${language}_FLAGS} $ENV{CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  # ELF's read-only relocations; a Windows program's loader has no such step, and mingw's linker
  # gives its programs ASLR and DEP by default.
  if(NOT WIN32)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
  else()
    # mingw's stack protector and checked calls live in libssp, linked in statically.
    link_libraries(ssp)
  endif()
endif()
