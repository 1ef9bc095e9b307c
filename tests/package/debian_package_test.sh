#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package, as a distribution builds it and a sysop uses it: dpkg-buildpackage on a
# copy of the source tree makes velmora_VERSION_ARCH.deb; lintian finds no error or warning;
# hardening-check finds every flag; unpacked with dpkg -x (never installed here), nothing is in
# /usr itself, velmora-install makes a door directory from the package's samples, and the door,
# velmora-setup and the telnet node's login program run from the unpacked tree against it.
#
#   debian_package_test.sh SOURCE-DIRECTORY VERSION
set -uo pipefail
root=$(cd "$1" && pwd)
version=$2
. "$(dirname "$0")/support.sh"
need dpkg-buildpackage dh lintian hardening-check

# --- Build, from a copy of the tree without build trees or an earlier package build ---------
mkdir "$work/source"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude='./release' --exclude='./obj-*' \
    --exclude=./debian/velmora --exclude=./debian/.debhelper --exclude=./debian/files \
    -cf - . | tar -C "$work/source" -xf -
[ "$(cd "$work/source" && dpkg-parsechangelog -S Version)" = "$version" ] ||
    fail "debian/changelog's version is not $version, the build's"
(cd "$work/source" && dpkg-buildpackage -us -uc -b -j4) >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; fail "dpkg-buildpackage failed"; finish "the Debian package"; }
deb=$work/velmora_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "no $(basename "$deb"); made: $(cd "$work" && ls ./*.deb)"; finish "the Debian package"; }

# --- lintian: info tags are shown, errors and warnings fail -----------------------------------
lintian --display-info "$deb" >"$work/lintian" 2>/dev/null
if grep -qE '^[EW]: ' "$work/lintian"; then
    fail "lintian:"; grep -E '^[EW]: ' "$work/lintian" >&2
fi
grep -E '^I: ' "$work/lintian" | sed 's/^/lintian (kept): /'

# --- The unpacked package -------------------------------------------------------------------
tree=$work/tree
dpkg -x "$deb" "$tree"
programs=$(elf_programs "$tree"/usr/games/* "$tree"/usr/bin/* "$tree"/usr/sbin/*)
[ "$(wc -w <<<"$programs")" -eq 3 ] || fail "expected 3 programs, found: $programs"
# Control-flow protection needs a C library built for it, which Debian 12's is not.
for program in $programs; do
    hardening-check --nocfprotection "$program" >"$work/hardening" ||
        { fail "hardening-check ${program#"$tree"}:"; cat "$work/hardening" >&2; }
done
stray=$(find "$tree/usr" -mindepth 1 -maxdepth 1 ! -name bin ! -name sbin ! -name games ! -name share)
[ -z "$stray" ] || fail "outside usr/{bin,sbin,games,share}: $stray"
for expected in usr/games/velmora usr/bin/velmora-setup usr/bin/velmora-quotes usr/bin/velmora-node \
    usr/bin/velmora-install usr/sbin/velmora-telnet usr/share/games/velmora/VELMORA.INI \
    usr/share/doc/velmora/copyright; do
    [ -e "$tree/$expected" ] || fail "no /$expected in the package"
done
for page in velmora velmora-setup velmora-quotes velmora-node velmora-telnet velmora-install; do
    MANPATH= man -M "$tree/usr/share/man" -w "$page" >/dev/null 2>&1 || fail "man finds no page $page"
done

# --- A door directory made by the package's own command, for the user running this ----------
door=$work/bbs/doors/velmora
"$tree/usr/bin/velmora-install" --owner "$(id -un)" "$door" >"$work/report" 2>&1 ||
    { fail "velmora-install ended with status $?:"; cat "$work/report" >&2; }
for file in VELMORA.INI VELMORA.0 VELMORA.1; do
    cmp -s "$tree/usr/share/games/velmora/$file" "$door/$file" || fail "velmora-install: $file is not the sample"
done
door_shows_quote "$tree/usr/games/velmora" "$door" >&2 || fail "the packaged door in the new door directory"

# velmora-setup there: key 1 toggles the first setting, Q saves.
expected=$(awk '{ $1 = $1 == "0" ? 1 : 0; print }' "$door/VELMORA.INI")
(cd "$door" && printf '1q' | "$tree/usr/bin/velmora-setup" >/dev/null) || fail "velmora-setup ended with status $?"
[ "$(cat "$door/VELMORA.INI")" = "$expected" ] ||
    fail "velmora-setup saved '$(cat "$door/VELMORA.INI")', expected '$expected'"

# Each program names itself as installed: setup is velmora-setup on the system's path.
setup_names=$(
    "$tree/usr/bin/velmora-setup" --version
    "$tree/usr/bin/velmora-setup" --help | head -n 1
    "$tree/usr/bin/velmora-setup" --bogus 2>&1
    "$tree/usr/games/velmora" --help | grep -F VELMORA.INI
)
expected_names="velmora-setup (Velmora) $version
Usage: velmora-setup [OPTION]...
velmora-setup: unknown option '--bogus'
Try 'velmora-setup --help'.
  VELMORA.INI      the settings (run velmora-setup to change them)"
[ "$setup_names" = "$expected_names" ] ||
    fail "the packaged programs name setup as:"$'\n'"$setup_names"$'\n'"expected:"$'\n'"$expected_names"

# Again: the sysop's files stay as they are.
cp "$door/VELMORA.INI" "$work/settings"
"$tree/usr/bin/velmora-install" "$door" >"$work/report" 2>&1 || fail "velmora-install again: status $?"
cmp -s "$work/settings" "$door/VELMORA.INI" || fail "velmora-install changed the sysop's VELMORA.INI"
[ ! -s "$work/report" ] || { fail "velmora-install added to a complete door directory:"; cat "$work/report" >&2; }

# --- The telnet node's login program, its door directory named under the tree's etc/velmora --
mkdir -p "$tree/etc/velmora"
printf '0 0 0 0 0 0 2' >"$door/VELMORA.INI"  # the plain style, which names the caller so
printf -- '--idle 30\n%s\n' "$door" >"$tree/etc/velmora/velmora-telnet.options"
shown=$(printf 'ada lovelace\r\n' | PATH=/usr/bin:/bin "$tree/usr/sbin/velmora-telnet" 2>&1)
grep -qF "Ada Lovelace's quote for this logon is," <<<"$(tr -d '\r' <<<"$shown" | sed 's/\x1b\[[0-9;]*[A-Za-z]//g')" ||
    { fail "the packaged telnet login program showed no quote:"; echo "$shown" >&2; }
finish "the Debian package"
