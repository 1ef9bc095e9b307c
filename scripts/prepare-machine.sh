#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a Debian 12 machine ready for the tests of the named legs, and says each change before it
# makes it. The one place that knows what the test command needs of the machine: scripts/test.sh
# runs it for every leg, and each leg's own script for itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=prepare-machine.sh
help_text="Usage: bash scripts/prepare-machine.sh [LEG]...
Readies this Debian 12 machine for the tests of each LEG (native, windows, fuzz,
aarch64, armhf, package; all of them when none is named), with sudo when not
root. What it may change, each said as it is done:
  - installs the Debian packages the leg needs that are missing (apt-get update
    first);
  - aarch64, armhf: adds the arm64 or armhf architecture to dpkg, for the
    target's libraries;
  - aarch64, armhf, package: installs qemu-user-static, which replaces
    qemu-user-binfmt where that is installed (the two conflict);
  - aarch64, armhf: mounts binfmt_misc on /proc/sys/fs/binfmt_misc where it is
    not mounted, and enables the kernel's hand-over of the target's programs to
    qemu, so that the tests can start them as any program.
Nothing else is changed; what is already in place is left as it is.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 6 "$@"
. "$root/scripts/packages.sh"

# What each leg needs. debhelper, lintian, devscripts (hardening-check) and dpkg-dev build and
# check the Debian package; zip and unzip make and check the Windows release zip.
# systemd (systemd-analyze, systemd-socket-activate) and telnet check the package's telnet node.
native_packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev faketime ansilove
    imagemagick mandoc inetutils-telnetd socat python3 clang debhelper lintian devscripts dpkg-dev
    systemd telnet)
windows_packages=(cmake make g++-mingw-w64-x86-64 wine wine64 googletest python3 faketime zip unzip)
# libclang-rt-dev holds libFuzzer and the sanitizer runtimes for the default clang.
fuzz_packages=(clang libclang-rt-dev cmake make)
# The package's autopkgtest on this machine, and the cross-built ARM packages run under qemu.
package_packages=(debhelper lintian devscripts dpkg-dev systemd autopkgtest telnet inetutils-telnetd
    g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static)
# The tools that the ARM tests run on this machine's side.
cross_tools=(cmake make pkg-config faketime ansilove imagemagick mandoc inetutils-telnetd socat
    python3 qemu-user-static binfmt-support)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Installs the missing ones of the named packages, saying which first.
install() {
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    # shellcheck disable=SC2086 # one word per package
    set -- $missing
    if [[ " $* " == *" qemu-user-static "* ]] && installed qemu-user-binfmt; then
        echo "prepare-machine: qemu-user-static replaces the installed qemu-user-binfmt"
    fi
    echo "prepare-machine: installing $*"
    install_missing "$@" >/dev/null
}

# The target's libraries come as packages of its own architecture, beside the machine's; its
# programs are started by the kernel through qemu.
prepare_cross() {
    local debian=$1 triplet=$2 qemu=$3
    if ! dpkg --print-foreign-architectures | grep -qx "$debian"; then
        echo "prepare-machine: adding the dpkg architecture $debian"
        add_architectures "$debian"
    fi
    install "${cross_tools[@]}" "g++-$triplet" "libc6:$debian" "libstdc++6:$debian" \
        "libgtest-dev:$debian" "libgmock-dev:$debian" "libvterm-dev:$debian" "libfaketime:$debian"
    local binfmt=/proc/sys/fs/binfmt_misc
    if [ ! -e "$binfmt/register" ]; then
        echo "prepare-machine: mounting binfmt_misc on $binfmt"
        $sudo mount binfmt_misc -t binfmt_misc "$binfmt"
    fi
    if [ "$(head -n 1 "$binfmt/$qemu" 2>/dev/null)" != enabled ]; then
        echo "prepare-machine: enabling $qemu in binfmt_misc"
        $sudo update-binfmts --enable "$qemu"
    fi
}

legs=("${operands[@]}")
for leg in "${legs[@]}"; do
    case $leg in
    native | windows | fuzz | aarch64 | armhf | package) ;;
    *) usage_error "no leg '$leg': native, windows, fuzz, aarch64, armhf or package" ;;
    esac
done
[ ${#legs[@]} -gt 0 ] || legs=(native windows fuzz aarch64 armhf package)

for leg in "${legs[@]}"; do
    case $leg in
    native) install "${native_packages[@]}" ;;
    windows) install "${windows_packages[@]}" ;;
    fuzz) install "${fuzz_packages[@]}" ;;
    aarch64) prepare_cross arm64 aarch64-linux-gnu qemu-aarch64 ;;
    armhf) prepare_cross armhf arm-linux-gnueabihf qemu-arm ;;
    package) install "${package_packages[@]}" ;;
    esac
done
