#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs scripts/velmora-node against the built door, on copies of the demo door directory with
# standard input a pipe: the greeting names the caller, no caller file outlives a logon, every
# node has a file of its own, and a hang-up ends the process with nothing left behind. Also
# velmora-telnet, the login program beside it, with the options file named after it: the board's
# user it runs as (never root) and, run as root, its refusal of every file and directory that
# someone other than root could change.
#
#   velmora_node_test.sh WRAPPER DOOR DEMO-DIRECTORY TEXT-SCREEN
#
# TEXT-SCREEN is tests/pictures' text_screen, which shows a failed run's output as the screen a
# caller is left with. Every wait has a bound, so a run that never shows what it should fails in
# seconds.
set -uo pipefail
wrapper=$1
door_program=$2
demo_directory=$3
text_screen=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
failures=0
checks=0
# Root hands the node to nobody, who must reach the scripts too, wherever the build is: a clone
# may sit in a directory that root alone can enter (a 0700 home).
if [ "$EUID" -eq 0 ]; then
    mkdir "$work/scripts"
    cp "$wrapper" "${wrapper%/*}/velmora-telnet" "$work/scripts/"
    wrapper=$work/scripts/velmora-node
fi

# Counts one check; a failure says what was expected and shows the screen the run left.
check() {
    local what=$1 output_file=$2
    shift 2
    checks=$((checks + 1))
    if ! "$@"; then
        failures=$((failures + 1))
        echo "FAIL: expected: $what"
        if [ -n "$output_file" ]; then
            echo "--- seen instead, the screen the run left:"
            "$text_screen" --text "$output_file"
            echo "---"
        fi
    fi
}

# The text of a run's output without escape sequences and carriage returns.
plain_text() {
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$1"
}

# Makes a door directory from the demo files, the built door and the given VELMORA.INI.
make_door_directory() {
    local directory="$work/$1"
    mkdir "$directory"
    cp "$demo_directory"/* "$directory"
    cp "$door_program" "$directory/velmora"
    printf '%s' "$2" >"$directory/VELMORA.INI"
    echo "$directory"
}

# True when a descriptor's target is a removed caller file named for the node.
is_removed_caller_file_of() {
    [[ $2 == "$TMPDIR/velmora-node$1."*" (deleted)" ]]
}

# True when TMPDIR is empty: no caller file is left.
no_file_left() {
    [ -z "$(ls -A "$TMPDIR")" ]
}

# True when no process has the file open: no door is left running for a node that hung up.
no_process_holds() {
    [ -z "$(find /proc/[0-9]*/fd -lname "$1" 2>/dev/null)" ]
}

# True when the file's text holds the given text.
shows() {
    plain_text "$1" | grep -qF -- "$2"
}

# Every frame of the door's key prompt ends by moving back over its 13 columns.
frame_end=$'\e[13D'

# True when the door's key prompt has drawn a frame after its first: the door has shown all it
# will before a key.
prompt_cycles() {
    [ "$(grep -aoF "$frame_end" "$1" | wc -l)" -ge 2 ]
}

# The waits of one part of the run share a deadline, so a text that never comes costs the part
# its bound once, not once for each check.
deadline=0
start_waits() { deadline=$((SECONDS + $1)); }
# The seconds left to the deadline, at least one.
time_left() { echo $((deadline > SECONDS ? deadline - SECONDS : 1)); }

# Waits until a running node has printed the given text; false when it ended, came to its key
# prompt or reached the deadline without it.
wait_for_text() {
    local output_file=$1 text=$2 pid=$3
    until shows "$output_file" "$text"; do
        kill -0 "$pid" 2>/dev/null || break
        prompt_cycles "$output_file" && break
        [ $SECONDS -lt $deadline ] || break
        sleep 0.05
    done
    shows "$output_file" "$text"
}

# True when the process has ended by the deadline; then its exit status is collected.
ended() {
    until ! kill -0 "$1" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# --- Logons that run to the end: the plain style, no pauses.
plain=$(make_door_directory plain '0 0 0 0 0 0 2')

# One logon: expected exit code, expected text ("" for none), standard input, then the
# wrapper's arguments.
run_logon() {
    local expected_exit=$1 expected_text=$2 input=$3
    shift 3
    local output="$work/logon$checks.out"
    printf '%s' "$input" | timeout -k 1 "$(time_left)" "$wrapper" "$@" >"$output" 2>&1
    local status=$?
    local call="velmora-node ${*//$work/WORK}"
    check "$call: exit $status, expected $expected_exit" "$output" [ "$status" -eq "$expected_exit" ]
    if [ -n "$expected_text" ]; then
        check "$call: to show \"$expected_text\"" "$output" shows "$output" "$expected_text"
    fi
    check "$call: leaves no caller file" "" no_file_left
}

start_waits 40
#         exit greeting                                  stdin             arguments
run_logon 0    "Ada Lovelace's quote for this logon is," ''                "$plain" 1 ada lovelace
run_logon 0    "Alan Turing's quote for this logon is,"  ''                "$plain" 12 ' alan ' turing
run_logon 0    "Grace Hopper's quote for this logon is," $'grace hopper\r\n' "$plain"
run_logon 0    "Your name: "                             $'grace hopper\r\n' "$plain"
run_logon 0    "Linus's quote for this logon is,"        $'\r\n \r\nlinus\r\n' "$plain" 7
# Control bytes are dropped, not taken as blanks, in a name given or typed.
run_logon 0    "Adalovelace's quote for this logon is,"  ''                "$plain" 3 $'ada\tlove\elace'
run_logon 0    "Grace Hopper's quote for this logon is," $'\egrace\x7f\b hop\aper\r\n' "$plain"
# With --utf8 a typed UTF-8 name goes to the caller file as CP437 ('?' where CP437 has no
# glyph), and the door shows it as UTF-8 again; a name typed in CP437 stays as it is.
run_logon 0    "José's quote for this logon is,"         $'josé\r\n'      --utf8 "$plain"
run_logon 0    "Zoë ??'s quote for this logon is,"       $'zoë 日本\r\n'  --utf8 "$plain"
run_logon 0    "José's quote for this logon is,"         $'jos\x82\r\n'  --utf8 "$plain"
run_logon 1    ""                                        ''                "$plain" 7
# A wrong command line: one line saying what, where to look, exit 1, as the door's own.
run_logon 1    "node '../3' is not a number or word"     ''                "$plain" ../3 ada
run_logon 1    "no door directory given"                 ''
run_logon 1    "velmora-node: unknown option '--zz'"     ''                --zz "$plain" 1 ada
run_logon 1    "Try 'velmora-node --help'."              ''                --zz "$plain" 1 ada
run_logon 1    "option '--idle' needs a value"           ''                --idle
run_logon 2    "no door directory $work/missing"         ''                "$work/missing" 1 ada
# The door's options in both forms, shortened as getopt allows, passed on to the door.
run_logon 0    "Ada Lovelace's quote for this logon is," ''                --idle 5 "$plain" 1 ada lovelace
run_logon 0    "Ada Lovelace's quote for this logon is," ''                --idle=5 --log "$work/log" "$plain" 1 ada lovelace
run_logon 0    "José's quote for this logon is,"         $'josé\r\n'      --ut "$plain"
run_logon 0    "Usage: velmora-node [OPTION]..."         ''                --help "$plain"
run_logon 0    "velmora-node (Velmora) "                 ''                --version

# Empty lines do not start the wait for a name again: the idle limit bounds the whole wait. The
# caller sends one every 0.4 s for 8 s; the node gives up after the 2 s of its limit.
started=$SECONDS
(for _ in $(seq 20); do printf '\r\n'; sleep 0.4; done) |
    timeout -k 1 20 "$wrapper" --idle 2 "$plain" >"$work/empty-lines.out" 2>&1
status=$? took=$((SECONDS - started))
check "empty lines at the name prompt: exit 1 (got $status) within 6 s (took $took s)" \
    "$work/empty-lines.out" test "$status" -eq 1 -a "$took" -le 6

# --- velmora-telnet, copied into the door directory under a name of its own, runs velmora-node
# (here from PATH) on that directory with the options of the file named after it. Started as
# root, it needs a board's user, who is nobody here, and who must reach the door directory and
# write caller files.
telnet_login="${wrapper%/*}/velmora-telnet"
board_user=$(id -un) board_user_option=
if [ "$EUID" -eq 0 ]; then
    board_user=nobody board_user_option=$'--user nobody\n'
    chmod 755 "$work" && chmod 1777 "$TMPDIR"
fi
cp "$telnet_login" "$plain/velmora-telnet-utf8"
printf '# UTF-8 callers\n%s--utf8' "$board_user_option" >"$plain/velmora-telnet-utf8.options"
cp "$telnet_login" "$plain/velmora-telnet-bad"
printf -- '--idle=9 utf8\n' >"$plain/velmora-telnet-bad.options"
cp "$telnet_login" "$plain/velmora-telnet-dashes"
printf -- '--zz\n' >"$plain/velmora-telnet-dashes.options"
# The board's user: this one runs it (nobody, started as root); one that does not exist; root,
# by name and by number, which is no board's user; none, which root needs named.
for user in "$board_user" velmora-no-such-user root 0 ''; do
    cp "$telnet_login" "$plain/velmora-telnet-user$user"
    printf -- '--user=%s\n' "$user" >"$plain/velmora-telnet-user$user.options"
done
cp "$telnet_login" "$plain/velmora-telnet-no-user"
printf -- '--idle 9\n' >"$plain/velmora-telnet-no-user.options"
# A login program with no door beside it, as on a system's path: its file names the directory.
mkdir "$work/bin"
cp "$telnet_login" "$work/bin/velmora-telnet-named"
ln -s "$work/bin/velmora-telnet-named" "$plain/velmora-telnet-named"
printf -- '# a node of its own\n%s--idle 9 --log=%s\n%s\n' "$board_user_option" "$work/named.log" \
    "$plain" >"$work/bin/velmora-telnet-named.options"

# One logon through a login program: expected exit code, expected text, standard input, name
# in the door directory (or a full path), then its arguments, if any.
run_login() {
    local expected_exit=$1 expected_text=$2 input=$3 login=$4
    shift 4
    local output="$work/login$checks.out" program=$login
    [[ $login == /* ]] || program=$plain/$login
    printf '%s' "$input" |
        PATH="${wrapper%/*}:$PATH" timeout -k 1 "$(time_left)" "$program" "$@" >"$output" 2>&1
    local status=$?
    check "$login: exit $status, expected $expected_exit" "$output" [ "$status" -eq "$expected_exit" ]
    check "$login: to show \"$expected_text\"" "$output" shows "$output" "$expected_text"
    check "$login: leaves no caller file" "" no_file_left
}

#         exit text                                      stdin          login program
run_login 0    "Zoë ??'s quote for this logon is,"       $'zoë 日本\r\n' velmora-telnet-utf8
run_login 2    "'utf8' in $plain/velmora-telnet-bad.options is not a door option" \
                                                         $'ada\r\n'     velmora-telnet-bad
run_login 2    "velmora-telnet: $plain/velmora-telnet-dashes.options: unknown option '--zz'" \
                                                         $'ada\r\n'     velmora-telnet-dashes
# The door directory named in the options file, with the options in both forms.
run_login 0    "Ada's quote for this logon is,"          $'ada\r\n'     velmora-telnet-named
run_login 0    "Ada's quote for this logon is,"          $'ada\r\n'     "velmora-telnet-user$board_user"
run_login 2    "the board's user 'velmora-no-such-user' in $plain/velmora-telnet-uservelmora-no-such-user.options does not exist" \
                                                         $'ada\r\n'     velmora-telnet-uservelmora-no-such-user
run_login 2    "the board's user 'root' in $plain/velmora-telnet-userroot.options is root (uid 0)" \
                                                         $'ada\r\n'     velmora-telnet-userroot
run_login 2    "the board's user '0' in $plain/velmora-telnet-user0.options is root (uid 0)" \
                                                         $'ada\r\n'     velmora-telnet-user0
run_login 2    "$plain/velmora-telnet-user.options: option '--user' needs a value" \
                                                         $'ada\r\n'     velmora-telnet-user
run_login 0    "Usage: velmora-telnet-named"             ''             velmora-telnet-named --help
run_login 0    "velmora-telnet (Velmora) "               ''             velmora-telnet-named --version
run_login 1    "Try 'velmora-telnet --help'."            ''             velmora-telnet-named now

# --- Started as root, velmora-telnet reads and runs nothing that anyone but root can change:
# not itself, its options file, velmora-node or the door, nor a directory on the way to them,
# a symbolic link's target included. Each case is a node of its own: a door directory with the
# door, velmora-node and velmora-telnet, and then the one change that is refused.
if [ "$EUID" -eq 0 ]; then
    # A door directory that root has made for nobody's node.
    make_root_node() {
        local directory=$work/$1
        mkdir -p "$directory"
        cp "$plain"/VELMORA.* "$plain/velmora" "$wrapper" "$telnet_login" "$directory"
        printf -- '--user nobody\n' >"$directory/velmora-telnet.options"
        echo "$directory"
    }
    root_node=$(make_root_node sound)
    run_login 0 "Ada's quote for this logon is," $'ada\r\n' "$root_node/velmora-telnet"
    run_login 2 "no board's user: name it in $plain/velmora-telnet-no-user.options (--user NAME)" \
        $'ada\r\n' velmora-telnet-no-user
    run_login 2 "no board's user: name it in $plain/velmora-telnet-no-user.options (--user NAME)" \
        '' velmora-telnet-no-user --connection
    # The door directory that the board's user owns, as install.sh --owner makes it.
    root_node=$(make_root_node owned)
    chown nobody "$root_node"
    run_login 2 "as root it will not run $root_node/velmora-telnet: $root_node is owned by nobody, not root" \
        $'ada\r\n' "$root_node/velmora-telnet"
    root_node=$(make_root_node group-options)
    chmod g+w "$root_node/velmora-telnet.options"
    run_login 2 "as root it will not read $root_node/velmora-telnet.options: it is writable by its group" \
        $'ada\r\n' "$root_node/velmora-telnet"
    root_node=$(make_root_node node-owned)
    chown nobody "$root_node/velmora-node"
    run_login 2 "as root it will not run $root_node/velmora-node: it is owned by nobody, not root" \
        $'ada\r\n' "$root_node/velmora-telnet"
    root_node=$(make_root_node door-writable)
    chmod o+w "$root_node/velmora"
    run_login 2 "as root it will not run $root_node/velmora: it is writable by everyone" \
        $'ada\r\n' "$root_node/velmora-telnet"
    # A link, in a directory of root's, to a node in a directory that nobody may write.
    root_node=$(make_root_node link-target/node)
    chown nobody "${root_node%/*}"
    ln -s "$root_node/velmora-telnet" "$work/sound/velmora-telnet-linked"
    run_login 2 "as root it will not run $work/sound/velmora-telnet-linked: ${root_node%/*} is owned by nobody, not root" \
        $'ada\r\n' "$work/sound/velmora-telnet-linked"
else
    echo "note: not run as root, so the refusals of a root node are not run"
fi

# --- Nodes that stay at the key prompt, standard input a pipe held open, until a signal ends
# them: a hang-up (SIGHUP), a board's SIGTERM, its final SIGKILL, and a caller who hangs up at
# the wrapper's own name prompt.
waiting=$(make_door_directory waiting '1 1 1 1 0 1 1')

# One node: its signal, the text it is to show before it, what the caller types, then the
# wrapper's arguments after the door directory and node.
declare -A pid_of signal_of waits_for input_fd_of
start_node() {
    local node=$1 signal=$2 text=$3 typed=$4
    shift 4
    mkfifo "$work/in$node"
    "$wrapper" "$waiting" "$node" "$@" <"$work/in$node" >"$work/node$node.out" 2>&1 &
    pid_of[$node]=$!
    local input_fd
    exec {input_fd}>"$work/in$node"
    printf '%s' "$typed" >&"$input_fd"
    input_fd_of[$node]=$input_fd
    signal_of[$node]=$signal
    waits_for[$node]=$text
}

#          node signal text before the signal                        typed
start_node 1    HUP    "Your quote for this logon, Ada Lovelace."    ''       ada lovelace
start_node 2    TERM   "Your quote for this logon, Alan Turing."     ''       alan turing
start_node 3    KILL   "Your quote for this logon, Grace Hopper."    ''       grace hopper
start_node 4    HUP    "Your name: "                                 ''
# A pseudo-terminal turns the CR LF of a telnet line into two line feeds; the second one must
# not end the door's key prompt.
start_node 5    TERM   "Your quote for this logon, Linus."           $'linus\n\n'

start_waits 20
for node in 1 2 3 4 5; do
    check "node $node to show \"${waits_for[$node]}\"" "$work/node$node.out" \
        wait_for_text "$work/node$node.out" "${waits_for[$node]}" "${pid_of[$node]}"
done
for node in 1 2 3 5; do
    check "node $node waits at the key prompt" "$work/node$node.out" \
        wait_for_text "$work/node$node.out" "hit a key" "${pid_of[$node]}"
done
check "no caller file is on disk while the doors wait" "" no_file_left

# Each waiting door holds its own removed caller file, named for its node, on descriptor 3.
caller_files=()
for node in 1 2 3; do
    caller_file=$(readlink "/proc/${pid_of[$node]}/fd/3")
    caller_files+=("$caller_file")
    check "node $node reads its own removed file (got '$caller_file')" "" \
        is_removed_caller_file_of "$node" "$caller_file"
done
check "the three nodes read three files" "" \
    [ "$(printf '%s\n' "${caller_files[@]}" | sort -u | wc -l)" -eq 3 ]

for node in 1 2 3 4 5; do
    kill -"${signal_of[$node]}" "${pid_of[$node]}"
done
start_waits 20
for node in 1 2 3 4 5; do
    signal=${signal_of[$node]}
    check "node $node ends on SIG$signal" "$work/node$node.out" ended "${pid_of[$node]}"
    wait "${pid_of[$node]}" 2>/dev/null
    status=$?
    check "node $node ends by SIG$signal itself (status $status)" "$work/node$node.out" \
        [ "$status" -eq $((128 + $(kill -l "$signal"))) ]
    check "no process of node $node is left" "" no_process_holds "$work/node$node.out"
    input_fd=${input_fd_of[$node]}
    exec {input_fd}>&-
done
check "nothing is left behind after the hang-ups" "" no_file_left

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
