#pragma once
// The door's start-up: settings, the caller's name, and the cues that colour the display.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/config.hpp"
#include "door/drop_file.hpp"

// Three 0/1 flags, set once at start-up.
struct DisplayCues {
    std::int16_t short_name;       // caller_name has at most 5 characters: quote colour scheme
    std::int16_t odd_hour;         // the local hour is odd: heading colour
    std::int16_t scroll_lock_off;  // Scroll Lock is off: wording of the pause line
};

// The caller's name from the caller file, capitalised at start-up.
inline constexpr std::size_t caller_name_size = drop_file::longest_name + 1;

extern DisplayOptions display_options;
extern char caller_name[caller_name_size];
extern DisplayCues display_cues;

// Prints one message and ends the door with exit code 1.
[[noreturn]] void fail(std::initializer_list<std::string_view> message);

// Reads VELMORA.INI into display_options, or ends the door.
void load_config();

// Fills caller_name from the caller file at path, from the lines its base name says, or ends the
// door.
void read_caller_file(const char* path);

// Sets display_cues from caller_name, the clock and the keyboard.
void derive_cues();

// Rewrites a name in place: each word capitalised, "Mc" names as McDonald.
void capitalize_name(char* name);
