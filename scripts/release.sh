#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a release archive, velmora-VERSION-TARGET.tar.gz: one top-level directory that is a
# ready door directory (the programs, the sample VELMORA.INI and quotes, velmora-node and
# velmora-telnet, the manual pages under share/man, README, LICENSE, NEWS and the board
# guide), and a SHA256SUMS beside it for every archive of this version in the output directory.
#
#   bash scripts/release.sh [--target NAME --toolchain FILE] [--build-dir DIR] [--output DIR]
#                           [--package]
#
# The programs are the hardened Release build (preset `release`) of this machine, for the target
# linux-$(uname -m); another target is a CMake toolchain file and the target's name, as
# `--target linux-aarch64 --toolchain aarch64.cmake`. A target whose name starts with windows-
# gets a .zip instead, its text files with CR LF line ends. The archive is made the same way
# each time from the same sources and build (names sorted, owner root, times from
# SOURCE_DATE_EPOCH, else the last commit's). An ELF program that needs a library besides the
# C library stops the release; the highest glibc symbol version the programs ask for is
# printed, the oldest glibc they run on. --package also makes the target's Debian package
# (scripts/package.sh; linux-x86_64, linux-aarch64 and linux-armhf), checksummed beside it.
#
# Exit: 0 with the archive made; 1 for a wrong command line or a failed build or check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=release.sh
help_text="Usage: bash scripts/release.sh [OPTION]...
Makes the release archive velmora-VERSION-TARGET.tar.gz (a .zip for windows-*
targets), a ready door directory, from the hardened Release build, and a
SHA256SUMS for every archive of this version in the output directory.

  --target=NAME      the archive's target (default: linux-$(uname -m));
                     another machine's needs --toolchain
  --toolchain=FILE   the CMake toolchain file that builds for NAME
  --build-dir=DIR    the build tree (default: build-release-TARGET)
  --output=DIR       where the archive goes (default: release/)
  --package          also make the target's Debian package
  -h, --help         show this help and exit
"
. "$root/scripts/script_line.bash"

target= toolchain= build= output=$root/release package=false
script_options target:,toolchain:,build-dir:,output:,package "$@"
set -- "${command_line[@]}"
while [ "$1" != -- ]; do
    case $1 in
        --target) target=$2; shift ;;
        --toolchain) toolchain=$(readlink -f -- "$2"); shift ;;
        --build-dir) build=$2; shift ;;
        --output) output=$2; shift ;;
        --package) package=true ;;
    esac
    shift
done
shift
[ $# -eq 0 ] || usage_error "unexpected argument '$1'"
[ -z "$toolchain" ] || [ -n "$target" ] ||
    usage_error "a toolchain needs --target, the name the archive is for"
[ -n "$target" ] || target=linux-$(uname -m)
[ -n "$build" ] || build=$root/build-release-$target
debian_architecture=
if $package; then
    case $target in
        linux-x86_64) debian_architecture=amd64 ;;
        linux-aarch64) debian_architecture=arm64 ;;
        linux-armhf) debian_architecture=armhf ;;
        *) usage_error "no Debian package for the target $target" ;;
    esac
fi

# --- The build --------------------------------------------------------------------------------
configure=(-S "$root" --preset release -B "$build")
[ -z "$toolchain" ] || configure+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
cmake "${configure[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
objdump=$(cache_value CMAKE_OBJDUMP)
readelf=$(cache_value CMAKE_READELF)
name=velmora-$version-$target

# --- The door directory -----------------------------------------------------------------------
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
door=$stage/$name
cmake --install "$build" --prefix "$door" >/dev/null
install -m 644 "$root/README.md" "$root/LICENSE" "$root/NEWS.md" "$door/"
install -D -m 644 "$root/docs/boards.md" "$door/docs/boards.md"
# Windows' own editors and viewers want CR LF.
if [[ $target == windows-* ]]; then
    for text in README.md LICENSE NEWS.md docs/boards.md; do
        sed -i 's/\r*$/\r/' "$door/$text"
    done
fi

# Only the C library, and the oldest glibc that has every symbol version asked for.
glibc=
for program in "$door"/*; do
    [ -f "$program" ] && [ "$(od -An -N4 -tx1 "$program" | tr -d ' ')" = 7f454c46 ] || continue
    needed=$("${readelf:-readelf}" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    # The loader, always there, is named on ARM: the stack protector's guard lives in it.
    loader=$("${readelf:-readelf}" -l "$program" | sed -n 's/.*program interpreter: \(.*\)\]$/\1/p')
    for library in $needed; do
        [[ $library == libc.so.* || $library == "${loader##*/}" ]] ||
            { echo "release.sh: ${program##*/} needs $library" >&2; exit 1; }
    done
    glibc+=$'\n'$("${objdump:-objdump}" -T "$program" | grep -o 'GLIBC_[0-9][0-9.]*' || true)
done
oldest_glibc=$(sed -n 's/^GLIBC_//p' <<<"$glibc" | sort -uV | tail -n 1)

# --- The archive ------------------------------------------------------------------------------
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
mkdir -p "$output"
output=$(cd "$output" && pwd)
find "$door" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
case $target in
    windows-*)
        archive=$name.zip
        rm -f "$output/$archive"
        (cd "$stage" && find "$name" -print | LC_ALL=C sort | zip -q -X "$output/$archive" -@)
        ;;
    *)
        archive=$name.tar.gz
        tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -cf - "$name" |
            gzip -9 -n >"$output/$archive"
        ;;
esac
deb=
if $package; then
    deb=$(bash "$root/scripts/package.sh" --arch "$debian_architecture" --output "$output")
    deb=${deb##*/}
fi
(cd "$output" && sha256sum -- velmora-"$version"-*.tar.gz velmora-"$version"-*.zip \
    velmora_"$version"_*.deb 2>/dev/null >SHA256SUMS || true)
for made in $archive $deb; do
    grep -q " $made\$" "$output/SHA256SUMS" || { echo "release.sh: no checksum for $made" >&2; exit 1; }
done

echo "$output/$archive"
[ -z "$deb" ] || echo "$output/$deb"
echo "$output/SHA256SUMS"
[ -z "$oldest_glibc" ] || echo "The programs need only the C library: glibc $oldest_glibc or later."
