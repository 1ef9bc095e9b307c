#!/usr/bin/env bash
# Builds the programs as shipped (the preset `release`) into a folder of its own,
# with the default compiler or the one named.
#   build.sh SOURCE-DIR BUILD-DIR [C++-COMPILER]
set -euo pipefail
compiler=()
[ $# -lt 3 ] || compiler=(-DCMAKE_CXX_COMPILER="$3")
cmake -S "$1" --preset release -B "$2" "${compiler[@]}" >/dev/null
cmake --build "$2" -j"$(nproc)" >/dev/null
