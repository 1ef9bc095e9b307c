#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tree as a newcomer or a packager first does, with nothing but the defaults: the
# default build type, tests on, no warning made an error by us. A cross build's test passes its
# toolchain file, as the packager for that system would.
#   default_build.sh SOURCE-DIR BUILD-DIR [CMAKE-OPTION...]
set -euo pipefail
source_dir=$1 build_dir=$2
shift 2
rm -rf "$build_dir"
cmake -S "$source_dir" -B "$build_dir" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >"$build_dir.log" 2>&1 || { tail -n 60 "$build_dir.log"; exit 1; }
