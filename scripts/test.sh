#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings as errors), runs every test, then each fuzz target for a
# few seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"

install_missing cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev faketime ansilove \
    imagemagick mandoc inetutils-telnetd socat python3 clang

cd "$root"
# Our own build (the preset `test`) turns every warning into an error; the default build never does.
cmake --preset test >/dev/null
cmake --build --preset test -j"$(nproc)"
ctest --preset test -j4
# A few seconds of each fuzz target, so that a crash or a wrong result fails the run.
bash "$root/scripts/fuzz.sh" 5
