# SPDX-License-Identifier: MIT
# The command line of the project's own scripts (sourced, after `program` and `help_text` are
# set): the programs' style of scripts/command_line.bash, where -h and --help show help_text
# and end with status 0, and a wrong line is said in the programs' words with status 1.
. "$(dirname -- "${BASH_SOURCE[0]}")/command_line.bash"

# script_options LONG ARGUMENT...: the script's options (LONG as getopt's -l, without help),
# read into `command_line` as read_options leaves it; --help answers here.
script_options() {
    local long=$1 word takes_value=false
    shift
    read_command_line h "help${long:+,$long}" "$@"
    for word in "${command_line[@]}"; do
        if $takes_value; then
            takes_value=false
            continue
        fi
        case $word in
            --) break ;;
            -h | --help) printf '%s' "$help_text"; exit 0 ;;
        esac
        [[ ,$long, == *",${word#--}:,"* ]] && takes_value=true
    done
    return 0
}

# script_operands MAX ARGUMENT...: for a script without options of its own: --help, and at most
# MAX other words, left in the array `operands`.
script_operands() {
    local max=$1
    shift
    script_options "" "$@"
    operands=("${command_line[@]:1}")
    [ ${#operands[@]} -le "$max" ] || usage_error "unexpected argument '${operands[$max]}'"
}
