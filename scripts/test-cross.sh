#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything for an ARM system with Debian's cross compiler (warnings as errors; no
# sanitizers: LeakSanitizer cannot work under qemu-user, and the native run has them) and runs
# every test under qemu-user: the tests start the programs as any program, through the
# kernel's binfmt_misc, and the shipped tests build and check the target's programs. Left out:
# the tests labelled native_only, which build for this machine whatever the toolchain (with
# this machine's clang, say) and so would repeat the native run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=test-cross.sh
help_text="Usage: bash scripts/test-cross.sh aarch64|armhf
Readies the machine for the ARM leg (scripts/prepare-machine.sh aarch64 or
armhf says what it changes: the cross compiler and the target's libraries, the
target's dpkg architecture, qemu-user-static, binfmt_misc), builds everything
for 64-bit (aarch64) or 32-bit (armhf) ARM in build-aarch64/ or build-armhf/
(the preset of that name) and runs every test under qemu-user. Builds and tests
with VELMORA_JOBS jobs, one per processor when unset.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 1 "$@"
set -- "${operands[@]}"
case ${1:-} in
    aarch64 | armhf) ;;
    '') usage_error "no target given: aarch64 or armhf" ;;
    *) usage_error "unknown target '$1': aarch64 or armhf" ;;
esac
. "$root/scripts/packages.sh"
bash "$root/scripts/prepare-machine.sh" "$1"

cd "$root"
cmake --preset "$1" >/dev/null
cmake --build --preset "$1" -j"$(job_count)"
ctest --preset "$1" -j"$(job_count)"
