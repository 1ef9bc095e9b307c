#!/bin/sh
# SPDX-License-Identifier: MIT
# wine for the Windows tests, wine's own services made sure of first, on /dev/null: the first
# program started under a wineserver starts them, and they keep that program's standard output
# open for as long as they run, so ctest (or the build's test discovery) would wait on it for
# ever. Where wine-session.sh has booted the prefix under the server that is up, nothing more is
# needed. Otherwise a plain wineboot starts them where the server has none and leaves them be
# where it has (a fifth of a second); `wineboot -i` would start one more set on every call. The
# first boot also makes the prefix, which two programs at once must not do: that one is made
# under a lock. Without PROGRAM, only the boot, where it is needed. PROGRAM is a test program.
#
#   wine-booted.sh WINE [PROGRAM [ARGUMENT]...]
wine=$1
shift
: "${WINEPREFIX:?wine-booted.sh needs WINEPREFIX}"
boot() {
    "$(dirname "$wine")/wineboot" </dev/null >/dev/null 2>&1
}
# wine-session.sh's server: its process ID, whose working directory wine names after the
# prefix's device and inode (so a stale ID that another process took since does not count).
session_up() {
    local server
    server=$(cat "$WINEPREFIX/.velmora-session" 2>/dev/null) || return 1
    case $(readlink "/proc/$server/cwd" 2>/dev/null) in
        */server-$(stat -c '%d %i' "$WINEPREFIX" | xargs printf '%x-%x')) return 0 ;;
    esac
    return 1
}
if ! session_up; then
    made=$WINEPREFIX/.velmora-made
    if [ ! -f "$made" ]; then
        mkdir -p "$WINEPREFIX"
        # The lock's descriptor stays out of wine's processes, which outlive this script.
        {
            flock 9
            [ -f "$made" ] || { boot 9>&- && : >"$made"; }
        } 9>"$WINEPREFIX/.velmora-making"
    fi
    boot
fi
[ $# -gt 0 ] || exit 0
# Now and then wine fails to start a program at all (it cannot map the shared user data, status
# c0000018: about one start in a few thousand of a parallel run), and the program ends at once
# with a failure and no output. Every program started here is a test program, which always says
# something, so such a start is tried again, twice at most. The output is held until the
# program ends, then passed on as it came.
output=$(mktemp) || exit 1
trap 'cat "$output"; rm -f "$output"' EXIT
trap 'exit 143' HUP INT TERM
tries=0
while :; do
    "$wine" "$@" >"$output"
    status=$?
    [ $status -ne 0 ] && [ ! -s "$output" ] && [ $tries -lt 2 ] || break
    tries=$((tries + 1))
done
exit $status
