#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets in fuzz/ with clang and runs each for SECONDS (default 60),
# starting from its seed corpus in fuzz/corpus/. Exits 1 when any target finds something: a
# crash, a sanitizer report, a hang or a result that differs from its reference.
#   fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=fuzz.sh
help_text="Usage: bash scripts/fuzz.sh [SECONDS]
Builds the libFuzzer targets of fuzz/ with clang and runs each for SECONDS
(default 60, at least 1) from its seed corpus. Exits 1 when a target finds a
crash, a sanitizer report, a hang or a result that differs from its reference.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 1 "$@"
set -- "${operands[@]}"
seconds=${1:-60}
# libFuzzer takes 0 seconds as no limit at all.
case $seconds in
'' | *[!0-9]* | 0) usage_error "SECONDS must be a whole number of at least 1, not '$seconds'" ;;
esac
. "$root/scripts/packages.sh"

bash "$root/scripts/prepare-machine.sh" fuzz

build="$root/build-fuzz"
cmake -S "$root/fuzz" --preset fuzz >/dev/null
cmake --build "$build" -j"$(job_count)" >/dev/null

passed=0 failed=0
while read -r target; do
    [ -n "$target" ] || continue
    # New inputs go to a working corpus in the build tree; the seeds in the tree stay as they are.
    work="$build/corpus/$target" findings="$build/findings/$target"
    mkdir -p "$work" "$findings"
    seeds=()
    [ -d "$root/fuzz/corpus/$target" ] && seeds=("$root/fuzz/corpus/$target")
    log="$build/$target.log"
    if "$build/$target" -max_total_time="$seconds" -timeout=10 -max_len=8192 \
        -artifact_prefix="$findings/" "$work" "${seeds[@]}" >"$log" 2>&1; then
        echo "$target: $(grep -o 'Done [0-9]* runs' "$log" | tail -1 || true), no finding"
        passed=$((passed + 1))
    else
        echo "$target: FINDING, kept in $findings/"
        tail -n 40 "$log"
        failed=$((failed + 1))
    fi
done <"$build/fuzz_targets.txt"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
