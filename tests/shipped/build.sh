#!/usr/bin/env bash
# Builds the programs as shipped (Release, no sanitizers, no tests) into a folder of its own.
#   build.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVELMORA_SANITIZE=OFF -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$2" -j"$(nproc)" >/dev/null
