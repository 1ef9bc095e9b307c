#!/usr/bin/env bash
# Builds the programs as shipped (Release, no sanitizers, no tests) into a folder of its own,
# with the default compiler or the one named.
#   build.sh SOURCE-DIR BUILD-DIR [C++-COMPILER]
set -euo pipefail
compiler=()
[ $# -lt 3 ] || compiler=(-DCMAKE_CXX_COMPILER="$3")
cmake -S "$1" -B "$2" "${compiler[@]}" -DCMAKE_BUILD_TYPE=Release -DVELMORA_SANITIZE=OFF -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$2" -j"$(nproc)" >/dev/null
