#!/usr/bin/env bash
# Builds the tree as a newcomer or a packager first does, with nothing but the defaults: the
# default build type, tests on, no warning made an error by us.
#   default_build.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
rm -rf "$2"
cmake -S "$1" -B "$2" >/dev/null
cmake --build "$2" -j"$(nproc)" >"$2.log" 2>&1 || { tail -n 60 "$2.log"; exit 1; }
