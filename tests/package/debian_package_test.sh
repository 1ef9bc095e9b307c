#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package, as a distribution builds it and a sysop uses it: scripts/package.sh makes
# velmora_VERSION_ARCH.deb; lintian (pedantic) finds no error or warning; hardening-check finds
# every flag; unpacked with dpkg -x (never installed here), nothing is in /usr itself, each
# program's directory and its manual page's section agree, velmora-install makes a door
# directory from the package's samples, and the door, velmora-setup and velmora-quotes check
# run from the unpacked tree against it. For this machine's own package also: the telnet
# node's login program, its systemd units (systemd-analyze verify) and, through them with
# systemd-socket-activate, a telnet caller greeted by a door that runs as the board's user.
#
# With ARCH (arm64, armhf) the package is cross-built, and its programs run under qemu-user.
#
#   debian_package_test.sh SOURCE-DIRECTORY VERSION [ARCH]
set -uo pipefail
program=debian_package_test.sh
help_text="Usage: bash tests/package/debian_package_test.sh SOURCE-DIRECTORY VERSION [ARCH]
Builds the Debian package of SOURCE-DIRECTORY (VERSION, as debian/changelog
says) for ARCH (default: this machine's; arm64 and armhf are cross-built, their
programs run under qemu-user) and checks it: lintian, hardening-check, the
unpacked tree and its programs, and for this machine's own package the telnet
node through its systemd units. Nothing is installed. Exits 0 when all passed.

  -h, --help       show this help and exit
"
. "$(dirname -- "$0")/../../scripts/script_line.bash"
script_operands 3 "$@"
set -- "${operands[@]}"
[ $# -ge 2 ] || usage_error "needs SOURCE-DIRECTORY and VERSION"
[ -d "$1" ] || usage_error "'$1' is not a directory"
root=$(cd "$1" && pwd)
version=$2
arch=${3:-$(dpkg --print-architecture)}
. "$(dirname "$0")/support.sh"
need dpkg-buildpackage dh lintian hardening-check
run=()  # how a program of the package is started here
native=true
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    native=false
    case $arch in
        # qemu's own pointer authentication costs more than the rest of a run; its cheap one
        # does as well here (the aarch64 preset takes the same).
        arm64) qemu=qemu-aarch64-static triplet=aarch64-linux-gnu cpu=max,pauth-impdef=on ;;
        armhf) qemu=qemu-arm-static triplet=arm-linux-gnueabihf cpu= ;;
        *) fail "no qemu-user known for $arch"; finish "the $arch Debian package" ;;
    esac
    need "$qemu" "$triplet-g++"
    run=("$qemu")
    [ -z "$cpu" ] || run=(env QEMU_CPU="$cpu" "$qemu")
else
    need systemd-analyze systemd-socket-activate telnet /usr/sbin/telnetd
fi
what="the $arch Debian package"

# --- Build, from a copy of the tree without build trees or an earlier package build ---------
[ "$(cd "$root" && dpkg-parsechangelog -S Version)" = "$version" ] ||
    fail "debian/changelog's version is not $version, the build's"
deb=$(bash "$root/scripts/package.sh" --arch "$arch" --output "$work" 2>"$work/build.err") ||
    { cat "$work/build.err" >&2; fail "scripts/package.sh failed"; finish "$what"; }
[ "$deb" = "$work/velmora_${version}_$arch.deb" ] && [ -f "$deb" ] ||
    { fail "package.sh made '$deb', not velmora_${version}_$arch.deb"; finish "$what"; }

# --- lintian: info and pedantic tags are shown, errors and warnings fail ---------------------
lintian -I --pedantic "$deb" >"$work/lintian" 2>/dev/null
if grep -qE '^[EWP]: ' "$work/lintian"; then
    fail "lintian:"; grep -E '^[EWP]: ' "$work/lintian" >&2
fi
grep -E '^I: ' "$work/lintian" | sed 's/^/lintian (kept): /'

# --- The unpacked package -------------------------------------------------------------------
tree=$work/tree
dpkg -x "$deb" "$tree"
programs=$(elf_programs "$tree"/usr/games/* "$tree"/usr/bin/* "$tree"/usr/sbin/*)
[ "$(wc -w <<<"$programs")" -eq 3 ] || fail "expected 3 programs, found: $programs"
# Control-flow protection needs a C library built for it, which Debian 12's is not.
for program in $programs; do
    hardening-check --nocfprotection "$program" >"$work/hardening" 2>&1 ||
        { fail "hardening-check ${program#"$tree"}:"; cat "$work/hardening" >&2; }
done
stray=$(find "$tree/usr" -mindepth 1 -maxdepth 1 ! -name bin ! -name sbin ! -name games ! -name share)
[ -z "$stray" ] || fail "outside usr/{bin,sbin,games,share}: $stray"
for expected in usr/games/velmora usr/games/velmora-setup usr/games/velmora-quotes usr/sbin/velmora-node \
    usr/sbin/velmora-install usr/sbin/velmora-telnet usr/share/games/velmora/VELMORA.INI \
    usr/share/doc/velmora/copyright usr/share/doc/velmora/boards.md.gz \
    lib/systemd/system/velmora-telnet.socket lib/systemd/system/velmora-telnet@.service \
    etc/velmora/velmora-telnet.options; do
    [ -e "$tree/$expected" ] || fail "no /$expected in the package"
done
# Each program's manual page is in the section of its directory, as Debian has them: user
# commands in /usr/bin (1), games in /usr/games (6), administration in /usr/sbin (8).
shopt -s nullglob
for program in "$tree"/usr/bin/* "$tree"/usr/games/* "$tree"/usr/sbin/*; do
    case ${program#"$tree"/usr/} in bin/*) section=1 ;; games/*) section=6 ;; sbin/*) section=8 ;; esac
    name=${program##*/}
    [ -f "$tree/usr/share/man/man$section/$name.$section.gz" ] ||
        fail "${program#"$tree"}: no page in section $section; found: $(cd "$tree/usr/share/man" && ls ./*/"$name".* 2>/dev/null | xargs)"
done
# velmora-node(8) names the login program where the package has it.
zcat "$tree/usr/share/man/man8/velmora-node.8.gz" | grep -qx '\.ds login-program /usr/sbin/velmora-telnet' ||
    fail "the package's velmora-node(8) does not name /usr/sbin/velmora-telnet"
section=$(dpkg-deb -f "$deb" Section)
[ "$section" = games ] || fail "the package's section is '$section', not games, the door's and its samples'"
# The options file's template is a conffile with nothing in force: an install reads what it
# read without it.
dpkg-deb -e "$deb" "$work/control"
grep -qxF /etc/velmora/velmora-telnet.options "$work/control/conffiles" ||
    fail "/etc/velmora/velmora-telnet.options is no conffile: $(cat "$work/control/conffiles" 2>&1)"
! grep -v '^#' "$tree/etc/velmora/velmora-telnet.options" | grep -q '[^[:space:]]' ||
    fail "the shipped velmora-telnet.options has a word in force"

# --- A door directory made by the package's own command, for the user running this ----------
door=$work/bbs/doors/velmora
"$tree/usr/sbin/velmora-install" --owner "$(id -un)" "$door" >"$work/report" 2>&1 ||
    { fail "velmora-install ended with status $?:"; cat "$work/report" >&2; }
for file in VELMORA.INI VELMORA.0 VELMORA.1; do
    cmp -s "$tree/usr/share/games/velmora/$file" "$door/$file" || fail "velmora-install: $file is not the sample"
done
door_shows_quote "$door" "${run[@]}" "$tree/usr/games/velmora" >&2 || fail "the packaged door in the new door directory"
board_command=$(sed -n 's/^ *cd \(.*\) && \(.*\) DROP-FILE$/\1 \2/p' "$work/report")
[ "$board_command" = "$door $tree/usr/games/velmora" ] ||
    { fail "velmora-install did not print the board command for $door:"; cat "$work/report" >&2; }
(cd "$door" && "${run[@]}" "$tree/usr/games/velmora-quotes" check >"$work/check" 2>&1) ||
    { fail "velmora-quotes check on the new door directory:"; cat "$work/check" >&2; }

# velmora-setup there: key 1 toggles the first setting, Q saves.
expected=$(awk '{ $1 = $1 == "0" ? 1 : 0; print }' "$door/VELMORA.INI")
(cd "$door" && printf '1q' | "${run[@]}" "$tree/usr/games/velmora-setup" >/dev/null) || fail "velmora-setup ended with status $?"
[ "$(cat "$door/VELMORA.INI")" = "$expected" ] ||
    fail "velmora-setup saved '$(cat "$door/VELMORA.INI")', expected '$expected'"

# Each program names itself as installed: setup is velmora-setup on the system's path.
setup_names=$(
    "${run[@]}" "$tree/usr/games/velmora-setup" --version
    "${run[@]}" "$tree/usr/games/velmora-setup" --help | head -n 1
    "${run[@]}" "$tree/usr/games/velmora-setup" --bogus 2>&1
    "${run[@]}" "$tree/usr/games/velmora" --help | grep -F VELMORA.INI
)
expected_names="velmora-setup (Velmora) $version
Usage: velmora-setup [OPTION]...
velmora-setup: unknown option '--bogus'
Try 'velmora-setup --help'.
  VELMORA.INI      the settings (run /usr/games/velmora-setup to change them)"
[ "$setup_names" = "$expected_names" ] ||
    fail "the packaged programs name setup as:"$'\n'"$setup_names"$'\n'"expected:"$'\n'"$expected_names"

# Again: the sysop's files stay as they are.
cp "$door/VELMORA.INI" "$work/settings"
"$tree/usr/sbin/velmora-install" "$door" >"$work/report" 2>&1 || fail "velmora-install again: status $?"
cmp -s "$work/settings" "$door/VELMORA.INI" || fail "velmora-install changed the sysop's VELMORA.INI"
grep -q '^Added' "$work/report" && { fail "velmora-install added to a complete door directory:"; cat "$work/report" >&2; }
$native || { finish "$what"; exit 0; }

# --- The telnet node's login program, its door directory named under the tree's etc/velmora --
# The board's user: nobody when this runs as root, which the login program then becomes, else
# this user. It must reach the door directory.
board_user=$(id -un)
[ "$(id -u)" -ne 0 ] || board_user=nobody
chmod 755 "$work" "$work/bbs" "$work/bbs/doors" "$door"
printf '0 0 0 0 0 0 2' >"$door/VELMORA.INI"  # the plain style, which names the caller so
printf -- '--user %s\n--idle 30\n%s\n' "$board_user" "$door" >"$tree/etc/velmora/velmora-telnet.options"
shown=$(printf 'ada lovelace\r\n' | env -u TMPDIR PATH=/usr/bin:/bin "$tree/usr/sbin/velmora-telnet" 2>&1)
grep -qF "Ada Lovelace's quote for this logon is," <<<"$(plain_text <<<"$shown")" ||
    { fail "the packaged telnet login program showed no quote:"; echo "$shown" >&2; }

. "$(dirname "$0")/systemd_node.sh"
finish "$what"
