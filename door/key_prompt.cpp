// SPDX-License-Identifier: MIT
#include "door/key_prompt.hpp"

#include <string_view>

#include "common/cp437.hpp"
#include "common/output.hpp"
#include "common/terminal.hpp"
#include "door/key_wait.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"

using namespace cp437::literals;

namespace door {
namespace {

// Each frame draws all 13 columns and returns to the first; the magenta highlight moves one
// letter to the right per frame. Bold stays on from the opening frame.
constexpr std::string_view opening_frame =
    "\e[0;1;30m[ \e[0;35mh\e[1mi\e[37mt a key \e[30m]\e[13D";
constexpr std::string_view frames[] = {
    "\e[30m[ \e[37mh\e[0;35mi\e[1mt \e[37ma key \e[30m]\e[13D",
    "\e[30m[ \e[37mhi\e[0;35mt \e[1ma \e[37mkey \e[30m]\e[13D",
    "\e[30m[ \e[37mhit \e[0;35ma \e[1mk\e[37mey \e[30m]\e[13D",
    "\e[30m[ \e[37mhit a \e[0;35mk\e[1me\e[37my \e[30m]\e[13D",
    "\e[30m[ \e[37mhit a k\e[0;35me\e[1my \e[30m]\e[13D",
    "\e[30m[ \e[35mh\e[37mit a ke\e[0;35my \e[1;30m]\e[13D",
};
constexpr std::size_t frame_count = sizeof frames / sizeof frames[0];

// How long each frame stays up while no key comes. The highlight moves at the pace the old
// modem lines gave it, without pinning a core or flooding the caller with frames.
constexpr int frame_pause_ms = 100;

// Clears columns 1 to 41 and leaves the cursor in column 31, where the frames stand.
constexpr auto prompt_row = cp437::blanks<41>() + u8"\e[11D"_cp437;

// From column 31: two blanks, back 21 to column 12, eleven blanks, then left to column 1 (a move
// stops at the screen's edge).
constexpr auto erase =
    cp437::blanks<2>() + cp437::repeat<21>(u8"\b"_cp437) + cp437::blanks<11>() + u8"\e[44D"_cp437;

// Shows the frames in turn until a key is waiting or the caller is gone (true) or the deadline
// has passed (false).
bool cycle_frames(std::int64_t deadline) {
    for (std::size_t frame = 0;; frame = (frame + 1) % frame_count) {
        if (console::key_waiting(frame_pause_ms)) return true;
        if (monotonic_clock::now_ms() >= deadline) return false;
        output::print(frames[frame]);
    }
}

}  // namespace

bool wait_key_animated(std::int32_t idle_seconds) {
    output::print("\n");
    output::print(prompt_row);
    output::print(opening_frame);
    console::enter_key_mode(console::ControlKeys::are_keys);
    // A caller who walks away must not hold the node: the idle limit ends the wait as a key would.
    const std::int64_t deadline = start_idle_limit(idle_seconds);
    const bool key_or_gone = cycle_frames(deadline);
    console::leave_key_mode();
    output::print(erase);
    terminal::clear_to_eol();
    terminal::reset_attributes();
    return key_or_gone;
}

}  // namespace door
