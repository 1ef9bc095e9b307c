#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the Debian package is checked for beyond ctest's own test of it: the autopkgtest smoke
# test of debian/tests run against the package built here, which autopkgtest's null runner
# installs on this machine itself; after it, the socket unit is still disabled, and a purge
# leaves nothing of the package in /etc. Then the arm64 and armhf packages, cross-built with
# dpkg-buildpackage and checked as tests/package/debian_package_test.sh checks this machine's:
# lintian-clean, unpacked, their door, velmora-setup and velmora-quotes check run under qemu.
#
#   bash scripts/test-package.sh
#
# It installs what it needs (Debian packages, with sudo when not root). Where a velmora package
# is already installed, the autopkgtest step is left out rather than replace it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=test-package.sh
help_text="Usage: bash scripts/test-package.sh
Builds the Debian package, runs its autopkgtest smoke test against it on this
machine (autopkgtest's null runner installs it here; it is purged after), then
cross-builds and checks the arm64 and armhf packages, their programs run under
qemu-user. It installs the Debian packages it needs. Exits 0 when all passed.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 0 "$@"
. "$root/scripts/packages.sh"

bash "$root/scripts/prepare-machine.sh" package
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
version=$(cd "$root" && dpkg-parsechangelog -S Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- autopkgtest on this machine --------------------------------------------------------------
if dpkg-query -W -f='${Status}\n' velmora 2>/dev/null | grep -q ' installed$'; then
    echo "test-package.sh: a velmora package is installed here; the autopkgtest step is left out" >&2
else
    deb=$(bash "$root/scripts/package.sh" --output "$work")
    $sudo autopkgtest --no-built-binaries "$deb" "$root/" -- null
    [ -f /etc/velmora/velmora-telnet.options ] ||
        { echo "test-package.sh: the install gave no /etc/velmora/velmora-telnet.options" >&2; exit 1; }
    ! compgen -G '/etc/systemd/system/*.wants/velmora-telnet*' >/dev/null ||
        { echo "test-package.sh: the install enabled the telnet node's socket" >&2; exit 1; }
    $sudo dpkg --purge velmora >/dev/null
    left=$(grep -rls velmora /etc 2>/dev/null; find /etc -name '*velmora*' 2>/dev/null)
    [ -z "$left" ] || { echo "test-package.sh: the purge left in /etc:" $left >&2; exit 1; }
    echo "autopkgtest: passed; the purge left nothing in /etc"
fi

# --- The ARM packages ---------------------------------------------------------------------------
for architecture in arm64 armhf; do
    bash "$root/tests/package/debian_package_test.sh" "$root" "$version" "$architecture"
done
