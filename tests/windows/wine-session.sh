#!/bin/sh
# SPDX-License-Identifier: MIT
# The Windows tests' wine session, the CTest fixture around them (scripts/test-windows.sh uses
# it around its build too). `up` starts the prefix's wineserver and boots the prefix in it, once
# for the run: the server stays up while programs come and go, and ends by itself 10 seconds
# after the last one, so an interrupted run leaves nothing behind either. While it is up, the
# tests' programs start without a boot of their own (wine-booted.sh). `down` ends the server
# and every wine process of the prefix at once, whatever a test left running.
#
#   wine-session.sh WINE up|down
wine=$1
: "${WINEPREFIX:?wine-session.sh needs WINEPREFIX}"
server=$(dirname "$wine")/wineserver
case ${2:-} in
    up)
        mkdir -p "$WINEPREFIX"
        rm -f "$WINEPREFIX/.velmora-session"
        # Status 2: a server is up already (scripts/test-windows.sh's), which does as well.
        "$server" -p10 </dev/null >/dev/null 2>&1
        sh "$(dirname "$0")/wine-booted.sh" "$wine" || exit 1
        # The server's process ID, for wine-booted.sh: wine names its working directory after
        # the prefix's device and inode.
        directory=server-$(stat -c '%d %i' "$WINEPREFIX" | xargs printf '%x-%x')
        for id in $(pgrep wineserver); do
            case $(readlink "/proc/$id/cwd" 2>/dev/null) in
                */"$directory") echo "$id" >"$WINEPREFIX/.velmora-session" ;;
            esac
        done
        exit 0
        ;;
    down)
        rm -f "$WINEPREFIX/.velmora-session"
        "$server" -k </dev/null >/dev/null 2>&1
        "$server" -w </dev/null >/dev/null 2>&1
        exit 0
        ;;
    *)
        echo "usage: wine-session.sh WINE up|down" >&2
        exit 1
        ;;
esac
