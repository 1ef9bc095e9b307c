#!/usr/bin/env bash
# Installs the door into a door directory, which it creates when missing: builds the programs,
# copies them there, adds the shipped settings and quotes only where the directory has none,
# checks the quotes and prints what to tell the board. Running it again updates the programs and
# leaves settings and quotes alone.
#
#   bash scripts/install.sh DOOR-DIRECTORY
#
# VELMORA_BUILD_DIR may name a build tree that already holds the programs; otherwise build/ is
# built (Release, without tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "Usage: bash scripts/install.sh DOOR-DIRECTORY" >&2
    exit 2
fi

build=${VELMORA_BUILD_DIR:-}
if [ -z "$build" ]; then
    install_missing cmake g++ make
    build="$root/build"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" >/dev/null
fi

mkdir -p "$1"
door_directory=$(cd "$1" && pwd)

# install(1) puts a new file in place of the old one, so a door running meanwhile keeps its copy.
install -m 755 "$build/door/velmora" "$build/setup/setup" "$build/quotes/velmora-quotes" \
    "$root/scripts/velmora-node" "$root/scripts/velmora-telnet" "$door_directory"

# The manual pages, where man finds them once the door directory is on PATH (share/man beside it).
for page in "$root"/docs/man/*.[0-9]; do
    section=${page##*.}
    install -D -m 644 "$page" "$door_directory/share/man/man$section/${page##*/}"
done

if [ ! -e "$door_directory/VELMORA.INI" ]; then
    install -m 644 "$root/demo/VELMORA.INI" "$door_directory"
    echo "Added the shipped VELMORA.INI."
fi

# Any VELMORA.<number> is the sysop's quotes, even when it is not VELMORA.0: ours would mix in.
has_quotes=false
for file in "$door_directory"/VELMORA.*; do
    [[ ${file##*/} =~ ^VELMORA\.[0-9]+$ ]] && has_quotes=true
done
if ! $has_quotes; then
    install -m 644 "$root/demo/VELMORA.0" "$root/demo/VELMORA.1" "$door_directory"
    echo "Added the shipped quotes VELMORA.0 and VELMORA.1."
fi

quotes_clean=true
(cd "$door_directory" && ./velmora-quotes check) || quotes_clean=false

cat <<EOF

Velmora is installed in $door_directory. Add it to your board as a standard I/O door:
  working directory: $door_directory
  command:           $door_directory/velmora DROP-FILE
where DROP-FILE is the drop file that the board writes for each caller (DOOR32.SYS, DOOR.SYS,
DORINFO1.DEF or CHAIN.TXT; see docs/boards.md). Run ./setup in the door directory to change the
settings, and ./velmora-quotes check after changing the quotes.
EOF

if ! $quotes_clean; then
    echo
    echo "velmora-quotes check found errors above: until they are fixed, some logons fail" \
        "or look broken." >&2
    exit 1
fi
