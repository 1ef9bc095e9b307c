#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the screens that a caller and the operator see, as pictures in docs/: the built programs
# run under a frozen clock in a temporary copy of the demo door directory, their output goes
# through a terminal emulator, and ansilove draws the screen in the PC's own font and colours.
#
#   bash scripts/pictures.sh [OUTPUT-DIRECTORY]     (default: docs/)
#
# VELMORA_BUILD_DIR may name a build tree that already holds the programs and tests/pictures'
# text_screen; otherwise build-pictures/ is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=pictures.sh
help_text="Usage: bash scripts/pictures.sh [OUTPUT-DIRECTORY]
Draws the caller's and the operator's screens from real runs of the built
programs under a frozen clock, as PNG and GIF pictures in OUTPUT-DIRECTORY
(default: docs/). VELMORA_BUILD_DIR may name a build tree to use.

  -h, --help       show this help and exit
"
. "$root/scripts/script_line.bash"
script_operands 1 "$@"
set -- "${operands[@]}"
. "$root/scripts/packages.sh"

out=${1:-$root/docs}
install_missing cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev faketime \
    ansilove imagemagick

build=${VELMORA_BUILD_DIR:-}
if [ -z "$build" ]; then
    build="$root/build-pictures"
    (cd "$root" && cmake --preset pictures >/dev/null &&
        cmake --build --preset pictures -j"$(nproc)" --target velmora setup text_screen \
            frozen_clock >/dev/null)
fi
door="$build/door/velmora"
setup="$build/setup/setup"
text_screen="$build/tests/pictures/text_screen"
frozen_clock="$build/tests/support/frozen_clock"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/demo/* "$work"
mkdir -p "$out"

# The C locale: setup sends the CP437 bytes that the pictures are drawn from.
export TZ=UTC LC_ALL=C FAKETIME_DONT_FAKE_MONOTONIC=1
# A sanitizer build must tolerate the preloaded clock library ahead of its runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# Runs a program of the door directory with the clock frozen at TIME, away from any controlling
# terminal so that no Scroll Lock light changes a text. (faketime(1) would leave its files in
# /dev/shm when killed, and refuses to start where a killed one left them.)
frozen() {
    local time=$1
    shift
    (cd "$work" && "$frozen_clock" "$time" "$@")
}

# Sets the seven numbers of VELMORA.INI.
settings() { printf '%s' "$*" >"$work/VELMORA.INI"; }

# Draws the screen that a capture leaves as a PNG; text_screen's options choose the moment.
# Prints the cursor's column and row at that moment.
picture() {
    local capture=$1 png=$2
    shift 2
    "$text_screen" "$@" "$capture" "$work/screen.bin"
    ansilove -q -t bin -c 80 -f 80x25 -b 9 -o "$png" "$work/screen.bin" >/dev/null
}

# Every frame of the key prompt draws 13 columns and ends by moving back over them.
frame_end=$'\e[13D'

# The frozen second picks the banner and the quote; these show two different banners.
# Plain style: banner 1 in an even hour, with the time and date.
settings 0 0 1 1 0 0 2
frozen "2024-03-01 14:00:06" "$door" CALLER.TXT </dev/null >"$work/plain.ans"
picture "$work/plain.ans" "$out/plain.png" >/dev/null

# Plain style: banner 0 in an odd hour, colour shifting for a short name.
printf '1\nADA\n' >"$work/SHORT.TXT"
settings 0 0 0 1 0 1 2
frozen "2024-03-01 15:00:30" "$door" SHORT.TXT </dev/null >"$work/plain-shifted.ans"
picture "$work/plain-shifted.ans" "$out/plain-shifted.png" >/dev/null

# The pause before the fancy display, as it stands until the key clears the screen.
settings 1 1 1 1 1 1 2
printf x | frozen "2024-03-01 13:00:00" "$door" CALLER.TXT >"$work/pause.ans"
picture "$work/pause.ans" "$out/pause.png" --before $'\e[2J' >/dev/null

# The text screen, for a caller without ANSI: the fancy settings' words as plain lines. Standard
# input at its end ends the key prompt at once.
settings 1 1 1 1 0 1 2
frozen "2024-03-01 13:00:00" "$door" --text CALLER.TXT </dev/null >"$work/text.ans"
picture "$work/text.ans" "$out/text.png" >/dev/null

# Fancy style with the time panel and the key prompt. The prompt cycles while no key is waiting:
# the key is sent once the opening frame and the six frames of the cycle have been drawn.
settings 1 1 1 1 0 1 2
mkfifo "$work/keys"
frozen "2024-03-01 13:00:00" "$door" CALLER.TXT <"$work/keys" >"$work/fancy.ans" &
door_run=$!
exec 3>"$work/keys"
deadline=$((SECONDS + 30))
until [ "$(grep -aoF "$frame_end" "$work/fancy.ans" | wc -l)" -ge 7 ]; do
    if [ $SECONDS -ge $deadline ]; then
        kill "$door_run" 2>/dev/null || true
        echo "pictures.sh: the key prompt did not draw its frames" >&2
        exit 1
    fi
    sleep 0.05
done
printf x >&3
exec 3>&-
wait "$door_run"
picture "$work/fancy.ans" "$out/fancy.png" --through "$frame_end" >/dev/null

# The key prompt's frames, cut around the prompt, at the door's pace of 100 ms a frame.
frames=()
for frame in 1 2 3 4 5 6 7; do
    cursor=$(picture "$work/fancy.ans" "$work/screen-$frame.png" --through "$frame_end" \
        --occurrence "$frame")
    read -r column row <<<"$cursor"
    # Cells are 9 by 16 pixels: the prompt's row from four columns before its 13 to four after,
    # with a black border of half a row, at twice the size.
    region="$((21 * 9))x16+$(((column - 5) * 9))+$(((row - 1) * 16))"
    convert "$work/screen-$frame.png" -crop "$region" +repage -bordercolor black -border 0x8 \
        -scale 200% "$work/frame-$frame.png"
    frames+=("$work/frame-$frame.png")
done
convert -delay 10 -loop 0 "${frames[@]}" "$out/key-prompt.gif"

# setup's screen as the operator leaves it: Q saves (in the copy) and ends.
settings 1 1 1 1 0 1 2
printf q | frozen "2024-03-01 13:00:00" "$setup" >"$work/setup.ans"
picture "$work/setup.ans" "$out/setup.png" >/dev/null
