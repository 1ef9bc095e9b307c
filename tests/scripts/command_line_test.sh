#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every script a sysop or contributor runs answers as the programs do: --help (and -h) shows a
# usage on standard output with status 0; an unknown option, long or short, is refused on
# standard error in the programs' two lines with status 1, before the script does anything.
#
#   command_line_test.sh SOURCE-SCRIPTS-DIRECTORY BUILT-SCRIPTS-DIRECTORY
set -uo pipefail
source_scripts=$1
built_scripts=$2
. "$(dirname "$0")/../package/support.sh"

scripts=("$source_scripts"/{demo,pictures,install,fuzz,test,test-native,test-windows,test-cross,test-package,prepare-machine,release,package}.sh
    "$built_scripts"/velmora-{install,node,telnet})
for script in "${scripts[@]}"; do
    name=${script##*/}
    for help in --help -h; do
        timeout 20 bash "$script" "$help" >"$work/out" 2>"$work/err"
        status=$?
        [ $status -eq 0 ] && [ ! -s "$work/err" ] && grep -q '^Usage: ' "$work/out" ||
            fail "$name $help: status $status, '$(head -n 1 "$work/out")', errors '$(cat "$work/err")'"
    done
    for option in --no-such-option -Q; do
        timeout 20 bash "$script" "$option" >"$work/out" 2>"$work/err"
        status=$?
        printf "%s: unknown option '%s'\nTry '%s --help'.\n" "$name" "$option" "$name" >"$work/expected"
        [ $status -eq 1 ] && [ ! -s "$work/out" ] && cmp -s "$work/expected" "$work/err" ||
            fail "$name $option: status $status, said '$(cat "$work/err")' '$(cat "$work/out")'"
    done
done

finish "${#scripts[@]} scripts' --help and unknown options"
