#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command: readies the machine (scripts/prepare-machine.sh), then runs each leg: the
# native tests in the sanitizer build (the Debian package and the release archive among them),
# the Windows build's tests under wine, each fuzz target for a few seconds, the ARM builds'
# tests under qemu-user, and the Debian package's own checks (its autopkgtest, the ARM packages).
# A failed leg does not stop the others; the run ends with the list of those that failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=test.sh
help_text="Usage: bash scripts/test.sh
Readies this Debian 12 machine for the tests, with sudo when not root: installs
the Debian packages they need, adds the arm64 and armhf architectures to dpkg,
installs qemu-user-static (which replaces qemu-user-binfmt), mounts binfmt_misc
and enables qemu-user there; scripts/prepare-machine.sh --help lists it all.
Then runs every leg: the native tests in build-test/ (AddressSanitizer and
UndefinedBehaviorSanitizer, warnings as errors), the Windows build's tests under
wine, each fuzz target for 5 seconds, the aarch64 and armhf builds' tests under
qemu-user, and the Debian package's autopkgtest and ARM packages. Each leg also
runs alone (test-native.sh, test-windows.sh, fuzz.sh, test-cross.sh,
test-package.sh); CONTRIBUTING.md has the quick inner loop. Builds and tests
with VELMORA_JOBS jobs, one per processor when unset. Exits 0 when all passed.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 0 "$@"

bash "$root/scripts/prepare-machine.sh" native windows fuzz aarch64 armhf package

failed=()
# Runs one leg; a failure is noted and the next leg runs all the same.
leg() {
    local name=$1
    shift
    echo "=== $name"
    "$@" || failed+=("$name")
}
leg native bash "$root/scripts/test-native.sh"
# The Windows build and its tests under wine, compared with the native build's programs.
leg windows bash "$root/scripts/test-windows.sh" "$root/build-test"
# A few seconds of each fuzz target, so that a crash or a wrong result fails the run.
leg fuzz bash "$root/scripts/fuzz.sh" 5
# 64-bit and 32-bit ARM (a Raspberry Pi's two kinds of system), every test under emulation.
leg aarch64 bash "$root/scripts/test-cross.sh" aarch64
leg armhf bash "$root/scripts/test-cross.sh" armhf
# The Debian package's own checks beyond ctest's: its autopkgtest on this machine, and the arm64
# and armhf packages.
leg package bash "$root/scripts/test-package.sh"

if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: failed: ${failed[*]}" >&2
    exit 1
fi
echo "test.sh: every leg passed"
