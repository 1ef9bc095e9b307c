#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The native leg of the test command: the test build (preset `test`: AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) in build-test/, and every test of it, the
# Debian package and the release archive among them; or only the inner loop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=test-native.sh
help_text="Usage: bash scripts/test-native.sh [--quick]
Readies the machine for the native tests (scripts/prepare-machine.sh native
says what it changes), builds build-test/ with the sanitizers and warnings as
errors, and runs every test. Builds and tests with VELMORA_JOBS jobs, one per
processor when unset.

      --quick      only the inner loop (ctest --preset quick): no test that
                   builds or packages
  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_options quick "$@"
preset="test"
for word in "${command_line[@]}"; do
    case $word in
        --quick) preset="quick" ;;
        --) break ;;
    esac
done
[ "${command_line[-1]}" = -- ] || usage_error "unexpected argument '${command_line[-1]}'"
. "$root/scripts/packages.sh"
bash "$root/scripts/prepare-machine.sh" native

cd "$root"
cmake --preset test >/dev/null
cmake --build --preset test -j"$(job_count)"
ctest --preset "$preset" -j"$(job_count)"
