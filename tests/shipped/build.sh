#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the programs as shipped (the preset `release`) into a folder of its own, with the
# default compiler or as the CMake options given choose (another compiler, a cross toolchain).
#   build.sh SOURCE-DIR BUILD-DIR [CMAKE-OPTION...]
set -euo pipefail
source_dir=$1 build_dir=$2
shift 2
cmake -S "$source_dir" --preset release -B "$build_dir" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
