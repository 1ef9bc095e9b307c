#!/usr/bin/env bash
# Every shipped program needs nothing at run time but the C library and the loader: a sysop
# installs no C++ runtime for a door.
#   needs_only_libc.sh BUILD-DIR
set -euo pipefail
status=0
for program in door/velmora setup/setup quotes/velmora-quotes; do
    file=$1/$program
    if [[ ! -x $file ]]; then
        echo "FAIL: $program was not built"
        status=1
        continue
    fi
    needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    for library in $needed; do
        if [[ $library != libc.so.6 ]]; then
            echo "FAIL: $program needs $library"
            status=1
        fi
    done
    echo "$program needs:" $needed
done
exit $status
