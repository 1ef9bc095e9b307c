#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pictures in docs/ still show what the programs draw: scripts/pictures.sh draws them again
# from this build, and every picture must match its committed copy pixel for pixel (frame for
# frame, with the same delays, for the animation). PNG and GIF bytes may differ between tool
# versions; the pixels may not.
#
#   pictures_test.sh BUILD-DIRECTORY
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
drawn="$build/tests/pictures/drawn"
rm -rf "$drawn"
VELMORA_BUILD_DIR=$build bash "$root/scripts/pictures.sh" "$drawn"

pictures_in() { (cd "$1" && shopt -s nullglob && printf '%s\n' *.png *.gif | sort | xargs); }

# Each frame's size and delay; then each frame's pixels.
frames_of() { identify -format '%w %h %T\n' "$1"; }
same_pixels() {
    local committed=$1 new=$2
    [ "$(frames_of "$committed")" = "$(frames_of "$new")" ] || return 1
    local frames
    frames=$(identify -format '%n\n' "$committed" | head -n 1)
    for ((frame = 0; frame < frames; frame++)); do
        [ "$(compare -metric AE "${committed}[$frame]" "${new}[$frame]" null: 2>&1)" = 0 ] || return 1
    done
}

failures=0
if [ "$(pictures_in "$root/docs")" != "$(pictures_in "$drawn")" ]; then
    echo "FAIL: docs/ holds $(pictures_in "$root/docs");" \
        "the programs draw $(pictures_in "$drawn")" >&2
    failures=$((failures + 1))
fi
for picture in $(pictures_in "$drawn"); do
    [ -e "$root/docs/$picture" ] || continue
    if ! same_pixels "$root/docs/$picture" "$drawn/$picture"; then
        echo "FAIL: docs/$picture no longer shows what the programs draw: see $drawn/$picture" >&2
        failures=$((failures + 1))
    fi
done
if [ $failures -ne 0 ]; then
    echo "$failures failed; after a change made on purpose: bash scripts/pictures.sh" >&2
    exit 1
fi
echo "$(pictures_in "$drawn" | wc -w) pictures match docs/"
