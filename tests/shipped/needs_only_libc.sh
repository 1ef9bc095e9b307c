#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every shipped program needs nothing at run time but the C library and its loader: a sysop
# installs no C++ runtime for a door. With MACHINE (readelf's name for it: "AArch64", "ARM"),
# every program must also be built for that machine, so that a cross build's test looks at
# the cross build's programs.
#   needs_only_libc.sh BUILD-DIR [MACHINE]
set -euo pipefail
machine=${2:-}
status=0
for program in door/velmora setup/setup quotes/velmora-quotes; do
    file=$1/$program
    if [[ ! -x $file ]]; then
        echo "FAIL: $program was not built"
        status=1
        continue
    fi
    built_for=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')
    if [[ -n $machine && $built_for != "$machine" ]]; then
        echo "FAIL: $program is built for $built_for, not $machine"
        status=1
    fi
    needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    # The loader that starts the program is always there; on ARM a hardened program names it,
    # for the stack protector's guard lives in it.
    loader=$(readelf -l "$file" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
    for library in $needed; do
        if [[ $library != libc.so.6 && $library != "${loader##*/}" ]]; then
            echo "FAIL: $program needs $library"
            status=1
        fi
    done
    echo "$program ($built_for) needs:" $needed
done
exit $status
