#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the door into a door directory, which it creates when missing: builds the programs
# (the hardened Release build, preset `release`), installs them there with `cmake --install`,
# which adds the shipped settings and quotes only where the directory has none, checks the
# quotes and prints what to tell the board. Running it again updates the programs and leaves
# settings and quotes alone.
#
#   bash scripts/install.sh [--owner USER[:GROUP]] DOOR-DIRECTORY
#
# --owner gives the door directory and the settings and quotes it adds to the board's user, who
# must be able to replace VELMORA.INI when setup saves: run as root without it, the directory
# stays root's, and setup run as the board's user cannot save. A telnet node on a directory that
# the board's user owns runs as that user: started as root, velmora-telnet refuses it, since
# that user could change the programs it would run.
#
# VELMORA_BUILD_DIR may name a build tree that already holds the programs; otherwise build/ is
# built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=install.sh
help_text="Usage: bash scripts/install.sh [--owner=USER[:GROUP]] DOOR-DIRECTORY
Builds the programs (the hardened Release build) and installs them into
DOOR-DIRECTORY, which it creates when missing, with the shipped settings and
quotes where the directory has none; then checks the quotes and prints the
command to tell the board.

  --owner=USER[:GROUP]  give the directory and the files added to the board's
                        user, who runs the door and setup
  -h, --help            show this help and exit
"
. "$root/scripts/script_line.bash"
owner=
script_options owner: "$@"
set -- "${command_line[@]}"
[ "$1" != --owner ] || { owner=$2; shift 2; }
shift
[ $# -ge 1 ] && [ -n "$1" ] || usage_error "no door directory given"
[ $# -eq 1 ] || usage_error "unexpected argument '$2'"
. "$root/scripts/packages.sh"

build=${VELMORA_BUILD_DIR:-}
if [ -z "$build" ]; then
    install_missing cmake g++ make
    build="$root/build"
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j"$(nproc)" >/dev/null)
fi

mkdir -p "$1"
door_directory=$(cd "$1" && pwd)

# The programs, the node scripts, the manual pages under share/man, and the samples where the
# directory has none (velmora-install says which it added). A program is put in place of the
# old one, so a door running meanwhile keeps its copy.
report=$(VELMORA_OWNER=$owner cmake --install "$build" --prefix "$door_directory" 2>&1) ||
    { echo "$report" >&2; exit 1; }
grep -v '^-- ' <<<"$report" || true

quotes_clean=true
(cd "$door_directory" && ./velmora-quotes check) || quotes_clean=false

# The same words as velmora-install's, which a package install prints.
printf '\nTell the board to run the door in %s as:\n  cd %q && %q DROP-FILE\n' \
    "$door_directory" "$door_directory" "$door_directory/velmora"
echo "where DROP-FILE is the board's placeholder for the path of the drop file it writes for"
echo "each caller: DOOR32.SYS, DOOR.SYS, DORINFO1.DEF, CHAIN.TXT or BBSDEV.DRP (boards.md has"
echo "each board's)."
echo "Run ./setup in the door directory to change the settings, and ./velmora-quotes check after"
echo "changing the quotes."
# A node started as root runs nothing from a directory that another user can write.
if [ -n "$owner" ]; then
    echo "A telnet node here runs as ${owner%%:*}, who owns the directory: a node started as root" \
        "refuses it (docs/boards.md, \"A telnet node\")."
fi

if ! $quotes_clean; then
    echo
    echo "velmora-quotes check found errors above: until they are fixed, some logons fail" \
        "or look broken." >&2
    exit 1
fi
