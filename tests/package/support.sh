# SPDX-License-Identifier: MIT
# What the package, release archive and script tests share (sourced): failures counted and shown, a
# temporary directory removed at the end, and the door run as a board runs it.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# Ends the test: the number of failures, or the word that all passed.
finish() {
    if [ $failures -ne 0 ]; then
        echo "$failures failed" >&2
        exit 1
    fi
    echo "$1: all checks passed"
}

# Skips the test (77) when a command it needs is missing, except under CI, where it fails.
need() {
    local missing=() command
    for command in "$@"; do
        command -v "$command" >/dev/null || missing+=("$command")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "missing: ${missing[*]} (bash scripts/test.sh installs them)" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
}

# What a caller's terminal shows of the door's bytes, near enough: no CR, backspace or colour.
plain_text() {
    tr -d '\r\b' | sed -e 's/\x1b\[[0-9;]*[A-Za-z]//g' -e 's/ *$//'
}

# Runs the door (DOOR..., a command) in DIRECTORY on a caller file for Test Caller, as a board
# does; true when it ends with status 0 and shows the greeting and one of the quotes of the data
# files there.
door_shows_quote() {
    local directory=$1 shown
    shift
    printf '1\nTEST CALLER\n' >"$work/CALLER"
    shown=$(cd "$directory" && "$@" "$work/CALLER" </dev/null | plain_text) ||
        { echo "the door ended with status $?"; return 1; }
    grep -qF "Your quote for this logon, Test Caller." <<<"$shown" &&
        grep -qxF -f <(cat "$directory"/VELMORA.[0-9]* | grep -v '^#' | grep .) <<<"$shown" ||
        { echo "the door showed no quote of $directory:"; echo "$shown"; return 1; }
}

# The ELF programs among the files named.
elf_programs() {
    local file
    for file in "$@"; do
        [ -f "$file" ] && [ "$(head -c 4 "$file")" = $'\x7fELF' ] && echo "$file"
    done
}
