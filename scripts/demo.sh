#!/usr/bin/env bash
# Builds the door and runs it once on the shipped defaults, in this terminal, from a temporary
# copy of the demo door directory. The door speaks CP437; a UTF-8 terminal gets it through luit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"

utf8_terminal=false
case "$(locale charmap 2>/dev/null || echo "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}")" in
    *UTF-8* | *utf8* | *UTF8*) utf8_terminal=true ;;
esac
packages=(cmake g++ make)
$utf8_terminal && packages+=(luit)
install_missing "${packages[@]}"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" >/dev/null

door=$(mktemp -d)
trap 'rm -rf "$door"' EXIT
cp "$root"/demo/* "$door"
cp "$root/build/door/velmora" "$root/build/setup/setup" "$door"
cd "$door"
if $utf8_terminal && [ -t 1 ]; then
    luit -encoding CP437 -- ./velmora CALLER.TXT
else
    ./velmora CALLER.TXT
fi
