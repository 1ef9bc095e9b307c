#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything for an ARM system with Debian's cross compiler (warnings as errors; no
# sanitizers: LeakSanitizer cannot work under qemu-user, and the native run has them) and runs
# every test under qemu-user: the tests start the programs as any program, through the
# kernel's binfmt_misc, and the shipped tests build and check the target's programs. Left out:
# the tests labelled native_only, which build for this machine whatever the toolchain (with
# this machine's clang, say) and so would repeat the native run.
set -euo pipefail

usage() {
    cat <<'HELP'
Usage: bash scripts/test-cross.sh [--help] aarch64|armhf

Readies the machine for the ARM leg (scripts/prepare-machine.sh aarch64 or armhf says what it
changes: packages, a dpkg architecture, binfmt_misc), builds everything for the target in
build-aarch64/ or build-armhf/ (the preset of that name) and runs its tests under qemu-user.
Builds and tests with VELMORA_JOBS jobs, one per processor when unset.
HELP
}
case ${1-} in
aarch64 | armhf) ;;
-h | --help) usage; exit 0 ;;
'') printf "test-cross.sh: which target, aarch64 or armhf?\nTry 'test-cross.sh --help'.\n" >&2; exit 1 ;;
*) printf "test-cross.sh: unknown target '%s'\nTry 'test-cross.sh --help'.\n" "$1" >&2; exit 1 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
bash "$root/scripts/prepare-machine.sh" "$1"

cd "$root"
cmake --preset "$1" >/dev/null
cmake --build --preset "$1" -j"$(jobs)"
ctest --preset "$1" -j"$(jobs)"
