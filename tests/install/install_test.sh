#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install.sh and `cmake --install` on the built programs: into a door directory that does
# not exist yet, where the door then shows a quote, and again over one whose settings and quotes
# the sysop has changed, which stay byte for byte.
#
#   install_test.sh BUILD-DIRECTORY
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/package/support.sh"
export VELMORA_BUILD_DIR=$build
# The programs may be a sanitizer build.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# What a fresh door directory holds, and the programs that the build made.
expected_files="VELMORA.0 VELMORA.1 VELMORA.INI setup share velmora velmora-node velmora-quotes velmora-telnet"
programs=(door/velmora setup/setup quotes/velmora-quotes)

files_in() { (cd "$1" && ls | sort | xargs); }

# The door's output as text: escape sequences, CRs and the blanks before line ends gone.
door_text() {
    (cd "$1" && ./velmora CALLER </dev/null) | plain_text
}

# What the door showed, on standard error: its CP437 as the glyphs a caller sees.
shown() {
    iconv -f CP437 -t UTF-8 "$1" >&2
}

# Installs into DIRECTORY with the named way, keeping its report.
install_with() {
    local way=$1 directory=$2
    case $way in
        install.sh) bash "$root/scripts/install.sh" "$directory" >"$work/report" 2>&1 ;;
        cmake) cmake --install "$build" --prefix "$directory" >"$work/report" 2>&1 ;;
    esac || { fail "$way into $directory ended with status $?:"; cat "$work/report" >&2; }
}

for way in install.sh cmake; do
    door="$work/$way/bbs/doors/velmora"

    # Into a directory that does not exist yet.
    install_with "$way" "$door"
    [ "$(files_in "$door")" = "$expected_files" ] ||
        fail "$way into a new directory gave: $(files_in "$door"); expected: $expected_files"
    for file in VELMORA.INI VELMORA.0 VELMORA.1; do
        cmp -s "$root/demo/$file" "$door/$file" || fail "$way: $file is not the shipped one"
    done
    for program in "${programs[@]}"; do
        [ -x "$door/${program##*/}" ] && cmp -s "$build/$program" "$door/${program##*/}" ||
            fail "$way: ${program##*/} is not the built program"
    done
    for script in velmora-node velmora-telnet; do
        [ -x "$door/$script" ] && cmp -s "$build/scripts/$script" "$door/$script" ||
            fail "$way: $script is not the shipped script"
    done
    for page in "$root"/docs/man/*.[1-9]; do
        name=${page##*/}
        # A door directory is made by these installs, not by velmora-install.
        [ "$name" != velmora-install.8 ] || continue
        installed="$door/share/man/man${name##*.}/$name"
        if [ "$name" = velmora-setup.6 ]; then
            # There the program is ./setup, and no velmora-install is beside it.
            grep -qx '\.Nm \./setup' "$installed" && ! grep -q velmora-install "$installed" ||
                { fail "$way: velmora-setup.6 under share/man is not the door directory's"; continue; }
        else
            cmp -s "$page" "$installed" || { fail "$way: the manual page $name is not under share/man"; continue; }
        fi
        # man-db, where it is installed, finds the page by its name in the installed tree.
        if command -v man >/dev/null; then
            found=$(MANPATH= man -M "$door/share/man" -w "${name%.*}" 2>&1)
            [ "$found" = "$installed" ] || fail "$way: man -w ${name%.*} gave '$found', not $installed"
        fi
    done
    if [ "$way" = install.sh ]; then
        grep -qxF "  cd $door && $door/velmora DROP-FILE" "$work/report" ||
            { fail "install.sh did not print the door's command line:"; cat "$work/report" >&2; }
    fi

    # The door runs there and shows one of the shipped quotes.
    printf '1\nTEST CALLER\n' >"$door/CALLER"
    door_text "$door" >"$work/shown" || fail "$way: the installed door ended with status $?"
    heading="Your quote for this logon, Test Caller."
    grep -qF "$heading" "$work/shown" ||
        { fail "$way: expected the heading \"$heading\"; the door showed:"; shown "$work/shown"; }
    grep -qxF -f <(cat "$root"/demo/VELMORA.[01] | grep -v '^#' | grep .) "$work/shown" ||
        { fail "$way: expected a line of a shipped quote; the door showed:"; shown "$work/shown"; }

    # Again, after the sysop changed the settings and the quotes and dropped a file, and a
    # program was damaged: settings and quotes stay, the dropped file stays away, the programs
    # are put back.
    printf '0 0 0 0 0 0 1' >"$door/VELMORA.INI"
    printf '#\nOur own quote.\n#\nAnd another.\n' >"$door/VELMORA.0"
    rm "$door/VELMORA.1"
    printf 'damaged' >"$door/setup"
    cp -p "$door/VELMORA.INI" "$work/settings"
    cp -p "$door/VELMORA.0" "$work/quotes"
    install_with "$way" "$door"
    cmp -s "$work/settings" "$door/VELMORA.INI" || fail "$way changed the sysop's VELMORA.INI"
    cmp -s "$work/quotes" "$door/VELMORA.0" || fail "$way changed the sysop's VELMORA.0"
    [ ! -e "$door/VELMORA.1" ] || fail "$way added the shipped VELMORA.1 to the sysop's quotes"
    cmp -s "$build/setup/setup" "$door/setup" || fail "$way did not put setup back"
    door_text "$door" >"$work/shown" || fail "$way: the door ended with status $? after the update"
    grep -qxE "Our own quote\.|And another\." "$work/shown" ||
        { fail "$way: the door did not show the sysop's quote:"; shown "$work/shown"; }

    # Only VELMORA.<number> counts as quotes: a backup or a lower-case name does not.
    door="$work/$way/other"
    mkdir -p "$door"
    printf 'old' >"$door/VELMORA.0.bak"
    printf 'old' >"$door/velmora.0"
    install_with "$way" "$door"
    cmp -s "$root/demo/VELMORA.0" "$door/VELMORA.0" &&
        cmp -s "$root/demo/VELMORA.1" "$door/VELMORA.1" ||
        fail "$way did not add the shipped quotes beside VELMORA.0.bak and velmora.0"
done

finish "install.sh and cmake --install"
