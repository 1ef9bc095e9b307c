#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The native leg of the test command: the test build (preset `test`: AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) in build-test/, and every test of it, the
# Debian package and the release archive among them.
set -euo pipefail

usage() {
    cat <<'HELP'
Usage: bash scripts/test-native.sh [--help] [--quick]

Readies the machine for the native tests (scripts/prepare-machine.sh native says what it
changes), builds build-test/ with the sanitizers and warnings as errors, and runs every test;
with --quick only the inner loop (ctest --preset quick: no test that builds or packages).
Builds and tests with VELMORA_JOBS jobs, one per processor when unset.
HELP
}
preset="test"
case ${1-} in
'') ;;
--quick) preset=quick ;;
-h | --help) usage; exit 0 ;;
*) printf "test-native.sh: unknown option '%s'\nTry 'test-native.sh --help'.\n" "$1" >&2; exit 1 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
bash "$root/scripts/prepare-machine.sh" native

cd "$root"
cmake --preset test >/dev/null
cmake --build --preset test -j"$(jobs)"
ctest --preset "$preset" -j"$(jobs)"
