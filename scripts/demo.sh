#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the door and runs it once on the shipped defaults, in this terminal, from a temporary
# copy of the demo door directory. The door speaks CP437; when this terminal's locale is UTF-8
# (as setup decides it: the locale's character set), the demo asks the door for UTF-8 instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=demo.sh
help_text="Usage: bash scripts/demo.sh
Builds the door (installing the build tools when missing) and runs it once in
this terminal on the shipped settings and quotes, from a temporary copy of
demo/; with a UTF-8 locale the door sends UTF-8.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 0 "$@"
. "$root/scripts/packages.sh"

install_missing cmake g++ make

(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j"$(nproc)" >/dev/null)

options=()
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] && options+=(--utf8)

door=$(mktemp -d)
trap 'rm -rf "$door"' EXIT
cp "$root"/demo/* "$door"
cp "$root/build/door/velmora" "$root/build/setup/setup" "$door"
cd "$door"
status=0
./velmora "${options[@]}" CALLER.TXT || status=$?
# The door leaves the key that ended its prompt waiting, for the board that reads the line next.
# Here that would be the shell, so the demo takes it.
if [ -t 0 ]; then
    while IFS= read -r -s -n 1 -t 0.1 _; do :; done
fi
exit "$status"
