#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package, velmora_VERSION_ARCH.deb, as a distribution does: dpkg-buildpackage
# on a copy of the source tree without build trees or an earlier package build, for this
# machine's architecture or, with --arch, another one with Debian's cross compiler.
#
#   bash scripts/package.sh [--arch ARCH] [--output DIR]
#
# The .deb and dpkg-buildpackage's log (velmora_VERSION_ARCH.build) go to DIR (default
# release/); its path is printed. Exit: 0 with the package made; 1 for a wrong command line or
# a failed build (the log's end on standard error).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=package.sh

help_text="Usage: bash scripts/package.sh [OPTION]...
Builds the Debian package velmora_VERSION_ARCH.deb from a clean copy of this
tree with dpkg-buildpackage, and prints its path.

  --arch=ARCH      a Debian architecture to cross-build for (arm64, armhf);
                   default: this machine's
  --output=DIR     where the package goes (default: release/)
  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
arch=$(dpkg --print-architecture)
output=$root/release
script_options arch:,output: "$@"
set -- "${command_line[@]}"
while [ "$1" != -- ]; do
    case $1 in
        --arch) arch=$2; shift ;;
        --output) output=$2; shift ;;
    esac
    shift
done
shift
[ $# -eq 0 ] || usage_error "unexpected argument '$1'"
[[ $arch =~ ^[a-z0-9-]+$ ]] || usage_error "--arch needs a Debian architecture, not '$arch'"

mkdir -p "$output"
output=$(cd "$output" && pwd)
version=$(cd "$root" && dpkg-parsechangelog -S Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/source"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude='./release' --exclude='./obj-*' \
    --exclude=./debian/velmora --exclude=./debian/.debhelper --exclude=./debian/files \
    --exclude='./debian/*.debhelper*' --exclude='./debian/*.substvars' -cf - . |
    tar -C "$work/source" -xf -
cross=()
[ "$arch" = "$(dpkg --print-architecture)" ] || cross=(-a "$arch")
log=$output/velmora_${version}_$arch.build
if ! (cd "$work/source" && dpkg-buildpackage -us -uc -b "${cross[@]}" -j4) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "$program: dpkg-buildpackage failed; the log is $log" >&2
    exit 1
fi
deb=velmora_${version}_$arch.deb
[ -f "$work/$deb" ] || { echo "$program: no $deb; made: $(cd "$work" && ls ./*.deb)" >&2; exit 1; }
mv "$work/$deb" "$output/$deb"
echo "$output/$deb"
