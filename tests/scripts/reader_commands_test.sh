#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The other commands the README and CONTRIBUTING.md send a reader to, beside the scripts of
# command_line_test.sh: the benchmark, which takes minutes; the library scripts/packages.sh, run
# by mistake; the package test run by hand. Each answers --help (and -h) at once with a usage on
# standard output and status 0, and refuses an unknown option in the programs' two lines on
# standard error with status 1, before it builds, installs or measures anything.
#
#   reader_commands_test.sh SOURCE-DIRECTORY
set -uo pipefail
source_directory=$1
. "$(dirname "$0")/../package/support.sh"

# answers NAME COMMAND...: COMMAND as a reader types it, which answers as NAME.
checked=0
answers() {
    local name=$1 help option status
    shift
    checked=$((checked + 1))
    for help in --help -h; do
        timeout 20 "$@" "$help" >"$work/out" 2>"$work/err" </dev/null
        status=$?
        [ $status -eq 0 ] && [ ! -s "$work/err" ] && grep -q '^Usage: ' "$work/out" ||
            fail "$* $help: status $status, '$(head -n 1 "$work/out")', errors '$(cat "$work/err")'"
    done
    for option in --bogus -Q; do
        timeout 20 "$@" "$option" >"$work/out" 2>"$work/err" </dev/null
        status=$?
        printf "%s: unknown option '%s'\nTry '%s --help'.\n" "$name" "$option" "$name" >"$work/expected"
        [ $status -eq 1 ] && [ ! -s "$work/out" ] && cmp -s "$work/expected" "$work/err" ||
            fail "$* $option: status $status, said '$(cat "$work/err")' '$(cat "$work/out")'"
    done
}

answers bench/run "$source_directory/bench/run"
answers bench/flood "$source_directory/bench/flood"
# A library for `.`, which a reader may still run: with bash, or with sh as its lack of a
# first line invites.
answers packages.sh bash "$source_directory/scripts/packages.sh"
answers packages.sh sh "$source_directory/scripts/packages.sh"
answers debian_package_test.sh bash "$source_directory/tests/package/debian_package_test.sh"

finish "$checked commands' --help and unknown options"
