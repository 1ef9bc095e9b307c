#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings as errors), runs every test (the Debian package and the
# release archive among them), then the Windows build's tests under wine, then each fuzz target
# for a few seconds; then the ARM builds' tests under qemu-user.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: bash scripts/test.sh [--help]

Installs what the tests need (Debian packages, with sudo when not root), builds everything in
build-test/ with AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors, runs
every test, then the Windows build's tests under wine, each fuzz target for 5 seconds, and the
aarch64 and armhf builds' tests under qemu-user. Exits 0 when all of it passed.

For one test, a quicker build or the fuzzers alone, see CONTRIBUTING.md.
EOF
}
case ${1-} in
'') ;;
-h | --help) usage; exit 0 ;;
*) printf "test.sh: unknown option '%s'\nTry 'test.sh --help'.\n" "$1" >&2; exit 1 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"

# debhelper, lintian, devscripts (hardening-check) and dpkg-dev build and check the Debian package;
# systemd (systemd-analyze, systemd-socket-activate) and telnet check its telnet node's units.
install_missing cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev faketime ansilove \
    imagemagick mandoc inetutils-telnetd socat python3 clang debhelper lintian devscripts dpkg-dev \
    g++-mingw-w64-x86-64 wine wine64 googletest systemd telnet

cd "$root"
# Our own build (the preset `test`) turns every warning into an error; the default build never does.
cmake --preset test >/dev/null
cmake --build --preset test -j"$(nproc)"
ctest --preset test -j4
# The Windows build and its tests under wine, compared with this build's programs.
bash "$root/scripts/test-windows.sh" "$root/build-test"
# A few seconds of each fuzz target, so that a crash or a wrong result fails the run.
bash "$root/scripts/fuzz.sh" 5
# 64-bit and 32-bit ARM (a Raspberry Pi's two kinds of system), every test under emulation.
bash "$root/scripts/test-cross.sh" aarch64
bash "$root/scripts/test-cross.sh" armhf
# The Debian package's own checks beyond ctest's: its autopkgtest on this machine, and the arm64
# and armhf packages (scripts/test-package.sh installs what it needs).
bash "$root/scripts/test-package.sh"
