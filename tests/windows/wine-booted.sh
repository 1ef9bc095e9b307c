#!/bin/sh
# SPDX-License-Identifier: MIT
# wine for the Windows tests, wine's own services made sure of first, on /dev/null: the first
# program started in a prefix starts them, and they keep that program's standard output open for
# as long as they run, so ctest (or the build's test discovery) would wait on it for ever. With
# them up already this costs a fifth of a second.
#
#   wine-booted.sh WINE PROGRAM [ARGUMENT]...
wine=$1
shift
"$(dirname "$wine")/wineboot" -i </dev/null >/dev/null 2>&1
exec "$wine" "$@"
