# SPDX-License-Identifier: MIT
# The command line the shell programs share with the C++ ones, pasted into each at build time:
# long options as --name VALUE or --name=VALUE, shortened while they stay unambiguous, read by
# util-linux getopt; the options come first, and the first other word ends them. A wrong
# command line is said in one line, with where to look, and exit status 1.

# Reports a wrong command line, on standard error and in the system log, and ends: a board that
# starts a program with a wrong line leaves the sysop a trace.
usage_error() {
    printf "%s: %s\nTry '%s --help'.\n" "$program" "$1" "$program" >&2
    logger -t "$program" -p user.err -- "$1" 2>/dev/null
    exit 1
}

# read_options SHORT LONG ARGUMENT...: the arguments in getopt's plain form, each option as its
# own word, its value as the next word, then `--` and the other words, in the array
# `command_line`. For a wrong one, false, and what is wrong in our words in `complaint`.
read_options() {
    local short=$1 long=$2 plain
    shift 2
    if plain=$(LC_ALL=C getopt -q -o "+$short" -l "$long" -- "$@"); then
        eval "command_line=($plain)"
        return 0
    fi
    complaint=$(LC_ALL=C getopt -n getopt -o "+$short" -l "$long" -- "$@" 2>&1 >/dev/null)
    complaint=${complaint%%$'\n'*}
    complaint=${complaint#getopt: }
    case $complaint in
        "unrecognized option "*) complaint="unknown option ${complaint#unrecognized option }" ;;
        "invalid option -- "*) complaint="unknown option '-${complaint#invalid option -- \'}" ;;
        "option requires an argument -- "*)
            complaint="option '-${complaint#option requires an argument -- \'} needs a value" ;;
        *" requires an argument") complaint="${complaint% requires an argument} needs a value" ;;
        *" doesn't allow an argument") complaint="${complaint% doesn\'t allow an argument} takes no value" ;;
        *) complaint=${complaint%%;*} ;;
    esac
    return 1
}

# read_command_line SHORT LONG ARGUMENT...: read_options on the program's own command line,
# which ends the program when it is wrong.
read_command_line() {
    read_options "$@" || usage_error "$complaint"
}
