# SPDX-License-Identifier: MIT
# The telnet node's systemd units from the unpacked package (sourced by debian_package_test.sh,
# with tree, door and work set): systemd-analyze verify finds no fault in them, and a telnet
# caller on a socket made as the socket unit says (systemd-socket-activate, one service command
# per connection with it on standard input) is greeted by a door that runs as the board's user
# named in the options file: nobody when this runs as root, else this user. A connection that
# never negotiates is closed after 30 s, and one address cannot take all the socket's
# connections.

units=$tree/lib/systemd/system
socket_unit=$units/velmora-telnet.socket service_unit=$units/velmora-telnet@.service
# verify checks that the service's program is there: the copies run the tree's, as a machine
# with the package installed runs its own. The manual pages are the tree's too.
mkdir "$work/units"
for unit in "$socket_unit" "$service_unit"; do
    sed "s|=/usr/|=$tree/usr/|" "$unit" >"$work/units/${unit##*/}"
done
if ! systemd-analyze verify --man=no "$work/units/velmora-telnet.socket" \
    "$work/units/velmora-telnet@.service" >"$work/verify" 2>&1 || [ -s "$work/verify" ]; then
    fail "systemd-analyze verify:"; cat "$work/verify" >&2
fi
unit_value() { sed -n "s/^$1=//p" "$2"; }
[ "$(unit_value Accept "$socket_unit")" = yes ] && [ "$(unit_value StandardInput "$service_unit")" = socket ] ||
    fail "the socket unit does not hand each connection to a service on its standard input"
! grep -qE '^(WantedBy|Alias)=' "$service_unit" || fail "the service starts without the socket"
exec_start=$(unit_value ExecStart "$service_unit")
[[ $exec_start == /usr/sbin/velmora-telnet\ * ]] || fail "the service runs '$exec_start'"

# One address cannot take every one of the node's connections.
per_source=$(unit_value MaxConnectionsPerSource "$socket_unit")
[[ $per_source =~ ^[0-9]+$ ]] && [ "$per_source" -lt "$(unit_value MaxConnections "$socket_unit")" ] ||
    fail "the socket lets one address take all its connections (MaxConnectionsPerSource=$per_source)"

# The board's user, who must reach the door directory, is debian_package_test.sh's.
cp "$tree/usr/share/games/velmora/VELMORA.INI" "$door/"  # the key prompt keeps the door waiting
printf -- '--user %s\n--idle 30\n%s\n' "$board_user" "$door" >"$tree/etc/velmora/velmora-telnet.options"

# A port picked at random; another one when something else has it.
for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 20000))
    env -u TMPDIR PATH=/usr/bin:/bin systemd-socket-activate --listen="127.0.0.1:$port" --accept \
        --inetd $tree$exec_start >"$work/activate" 2>&1 &
    activate=$!
    for _ in $(seq 50); do
        grep -q 'Listening on' "$work/activate" && break 2
        kill -0 "$activate" 2>/dev/null || break
        sleep 0.1
    done
    kill "$activate" 2>/dev/null
    wait "$activate" 2>/dev/null
done
# A connection whose client never answers telnetd's opening options (a port scanner, nc), so
# that it never reaches the name prompt: closed after 30 s, while the caller below is greeted.
exec 8<>"/dev/tcp/127.0.0.1/$port"
(
    start=$SECONDS
    timeout 90 cat <&8 >/dev/null
    echo "$? $((SECONDS - start))" >"$work/silent"
) &
silent=$!
exec 8<&-
mkfifo "$work/keys"
timeout 30 telnet 127.0.0.1 "$port" <"$work/keys" >"$work/caller" 2>&1 &
caller=$!
exec 7>"$work/keys"
sleep 1
printf 'ada lovelace\n' >&7
greeted=false
for _ in $(seq 150); do
    plain_text <"$work/caller" | grep -qF "Your quote for this logon, Ada Lovelace." && { greeted=true; break; }
    sleep 0.1
done
if $greeted; then
    # The door waits at its key prompt: find it by its working directory, and its user.
    runs_as=
    for pid in $(pgrep -x velmora); do
        [ "$(readlink "/proc/$pid/cwd")" = "$door" ] && runs_as=$(stat -c %U "/proc/$pid")
    done
    [ "$runs_as" = "$board_user" ] || fail "the socket's door runs as '$runs_as', not $board_user"
else
    fail "no greeting for a telnet caller through the socket:"; plain_text <"$work/caller" >&2
    cat "$work/activate" >&2
fi
printf ' ' >&7
wait "$caller" || fail "the telnet caller did not end with the door (status $?)"
exec 7>&-
wait "$silent"
read -r silent_status silent_seconds <"$work/silent"
[ "$silent_status" -eq 0 ] && [ "$silent_seconds" -ge 29 ] && [ "$silent_seconds" -le 60 ] ||
    fail "a connection that never negotiated: closed after ${silent_seconds} s (status $silent_status), not after 30 s"
kill "$activate" 2>/dev/null
wait "$activate" 2>/dev/null
