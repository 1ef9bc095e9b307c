#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/packages.sh's install_missing against a made-up dpkg: a package counts as installed
# only for the architecture asked for (the machine's own for a bare name), or when it is
# architecture-independent; apt-get is asked for exactly the missing ones, as named.
#
#   packages_test.sh PACKAGES-SCRIPT
set -uo pipefail
packages_script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The made-up machine: amd64 with arm64 added, and what dpkg-query reports for each name.
mkdir "$work/bin"
cat >"$work/bin/dpkg" <<'EOF'
#!/bin/sh
case $1 in
    --print-architecture) echo amd64 ;;
    --print-foreign-architectures) echo arm64 ;;
esac
EOF
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
# Called as: dpkg-query -W -f=FORMAT NAME
case $3 in
    libvterm-dev) printf 'arm64 install ok installed\n' ;;
    libgtest-dev) printf 'amd64 install ok installed\narm64 install ok installed\n' ;;
    cmake-data) printf 'all install ok installed\n' ;;
    socat) printf 'amd64 deinstall ok config-files\n' ;;
    *) echo "dpkg-query: no packages found matching $3" >&2; exit 1 ;;
esac
EOF
# apt-get writes down the names that an install is for, without its options.
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/bash
[ "$1" = install ] || exit 0
shift
names=()
while [ $# -gt 0 ]; do
    case $1 in
        -o) shift ;;
        -*) ;;
        *) names+=("$1") ;;
    esac
    shift
done
echo "${names[*]}" >>"$APT_LOG"
EOF
cat >"$work/bin/sudo" <<'EOF'
#!/bin/sh
exec "$@"
EOF
chmod +x "$work/bin"/*

# What install_missing asks apt-get to install for the given names ("" when nothing).
installed_by() {
    : >"$work/apt.log"
    PATH="$work/bin:$PATH" APT_LOG="$work/apt.log" bash -c \
        '. "$1"; shift; install_missing "$@"' - "$packages_script" "$@" >/dev/null
    cat "$work/apt.log"
}

expect() {
    local expected=$1
    shift
    local got
    got=$(installed_by "$@")
    if [ "$got" != "$expected" ]; then
        echo "FAIL: install_missing $*: installs '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

#      installed                      asked for
expect "libvterm-dev"                 libvterm-dev
expect "libvterm-dev"                 libvterm-dev libvterm-dev:arm64
expect ""                             libgtest-dev libgtest-dev:arm64
expect "libgtest-dev:armhf"           libgtest-dev:armhf
expect ""                             cmake-data cmake-data:arm64
expect "socat qemu-user-static"       socat qemu-user-static
expect ""

[ $failures -eq 0 ] || exit 1
echo "install_missing: all checks passed"
