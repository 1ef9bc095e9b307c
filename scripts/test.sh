#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings as errors), runs every test, then the Windows build's tests
# under wine, then each fuzz target for a few seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"

install_missing cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev faketime ansilove \
    imagemagick mandoc inetutils-telnetd socat python3 clang g++-mingw-w64-x86-64 wine wine64 \
    googletest

build="$root/build-test"
# Our own build turns every warning into an error; the default build never does.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j4 --timeout 120
# The Windows build and its tests under wine, compared with this build's programs.
bash "$root/scripts/test-windows.sh" "$build"
# A few seconds of each fuzz target, so that a crash or a wrong result fails the run.
bash "$root/scripts/fuzz.sh" 5
