#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release archive: scripts/release.sh makes velmora-VERSION-linux-ARCH.tar.gz and a
# SHA256SUMS that checks it; the archive holds one directory, a ready door directory; unpacked
# into an empty private directory the door shows a quote from its samples and velmora-quotes
# finds no fault; its programs are hardened and need the C library alone, no newer one than the
# README names.
#
# With TARGET and TOOLCHAIN, the archive of that target, built with that CMake toolchain file
# (its programs run here under qemu-user).
#
#   release_archive_test.sh SOURCE-DIRECTORY BUILD-DIRECTORY VERSION [TARGET TOOLCHAIN]
set -uo pipefail
root=$(cd "$1" && pwd)
build=$2
version=$3
target=${4:-linux-$(uname -m)}
cross=()
[ $# -lt 5 ] || cross=(--target "$target" --toolchain "$5")
. "$(dirname "$0")/support.sh"

name=velmora-$version-$target
out=$work/out
bash "$root/scripts/release.sh" "${cross[@]}" --build-dir "$build" --output "$out" >"$work/report" 2>&1 ||
    { cat "$work/report" >&2; fail "release.sh ended with status $?"; finish "the release archive"; }
archive=$out/$name.tar.gz
[ -f "$archive" ] || { fail "no $name.tar.gz; made: $(ls "$out")"; finish "the release archive"; }
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
grep -qF "  $name.tar.gz" "$out/SHA256SUMS" || fail "SHA256SUMS has no line for $name.tar.gz"

top=$(tar -tzf "$archive" | cut -d/ -f1 | sort -u)
[ "$top" = "$name" ] || fail "the archive's top level is '$top', not $name alone"
expected="LICENSE NEWS.md README.md VELMORA.0 VELMORA.1 VELMORA.INI docs setup share velmora velmora-node velmora-quotes velmora-telnet"

# Unpacked as a sysop does, into an empty directory only they can enter.
unpacked=$work/private
mkdir -m 700 "$unpacked"
tar -C "$unpacked" -xzf "$archive"
door=$unpacked/$name
[ "$(cd "$door" && ls | xargs)" = "$expected" ] ||
    fail "the door directory holds: $(cd "$door" && ls | xargs); expected: $expected"
for page in velmora velmora-setup velmora-quotes velmora-node velmora-telnet; do
    MANPATH= man -M "$door/share/man" -w "$page" >/dev/null 2>&1 || fail "man finds no page $page"
done
door_shows_quote "$door" ./velmora >&2 || fail "the unpacked door"
(cd "$door" && ./velmora-quotes check >"$work/check" 2>&1) || { fail "velmora-quotes check:"; cat "$work/check" >&2; }
[ "$("$door/velmora-node" --version)" = "velmora-node (Velmora) $version" ] ||
    fail "velmora-node --version from the archive: $("$door/velmora-node" --version 2>&1)"

# The programs: the C library alone; the newest glibc symbol version they ask for is the one
# the README names; hardened as the package is.
programs=$(elf_programs "$door"/*)
[ "$(wc -w <<<"$programs")" -eq 3 ] || fail "expected 3 programs, found: $programs"
newest=
for program in $programs; do
    # The loader, always there, is named on ARM: the stack protector's guard lives in it.
    loader=$(readelf -l "$program" | sed -n 's/.*program interpreter: \(.*\)\]$/\1/p')
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
        grep -vxF "${loader##*/}" | xargs)
    [ "$needed" = libc.so.6 ] || fail "${program##*/} needs: $needed"
    # readelf reads every machine's programs; this machine's objdump only its own.
    newest+=" $(readelf --dyn-syms -W "$program" | grep -o 'GLIBC_[0-9][0-9.]*')"
    if command -v hardening-check >/dev/null; then
        hardening-check --nocfprotection "$program" >"$work/hardening" ||
            { fail "hardening-check ${program##*/}:"; cat "$work/hardening" >&2; }
    fi
done
newest=$(tr ' ' '\n' <<<"$newest" | sed -n 's/^GLIBC_//p' | sort -uV | tail -n 1)
grep -qF "glibc $newest or later" "$work/report" || fail "release.sh did not name glibc $newest"
grep -qF "glibc $newest or later" "$root/README.md" ||
    fail "the README does not say the programs need glibc $newest or later"

finish "the release archive"
