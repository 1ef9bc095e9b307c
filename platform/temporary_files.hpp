// SPDX-License-Identifier: MIT
#pragma once
// The temporary files that exist by name while a replacement is written: their names, which
// say which process made them, and the list of live ones, in static storage a signal handler
// can read, so that exit and the fatal signals remove them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace temporary_files {

// ---------------------------------------------------------------------------------------------
// The names: the replaced file's path, a dot and six letters or digits. The six hold the id of
// the process that made the file and a check, so that a later save can tell a file whose maker
// is gone from one whose maker still runs, and both from a name someone else gave a file
// ("VELMORA.INI.backup"). They hold ids below 2^22, which every Linux id is; a larger one (on
// Windows) is written as owner 0, unknown.

inline constexpr std::size_t name_letters = 6;
// How many names one process can give one file: the draws make_name takes.
inline constexpr unsigned draws_per_owner = 2;

// Writes path, a dot, the six letters for owner and draw (below draws_per_owner) and a NUL into
// into, which holds path.size() + name_letters + 2 bytes. An owner of 2^22 or more is written
// as owner 0.
void make_name(char* into, std::string_view path, std::uint32_t owner, unsigned draw);

// Whether name is a temporary name of file (both without a directory): file, a dot and six
// letters or digits, whoever gave it. What a save that was cut short leaves.
bool is_temporary_name(std::string_view name, std::string_view file);

// The process whose make_name gave name, for a temporary name of file (0: one whose id did not
// fit); none when the six letters are none that make_name gives.
std::optional<std::uint32_t> owner_of(std::string_view name, std::string_view file);

// ---------------------------------------------------------------------------------------------
// The live ones

// Adds a name that now exists; false when the list is full.
bool add(const char* name);

// Takes a name off the list once it has been renamed or removed.
void drop(const char* name);

// Whether the name is on this process's list.
bool listed(const char* name);

// Removes every listed file. Safe in a signal handler.
void remove_all();

// Removes the temporary files of path that a process left when it was killed: those in path's
// directory whose owner no longer runs, this process's own that are not on its list (a process
// that had its id before), and, where an open file cannot be removed (Windows), those of owner 0
// that nobody holds open. Never one whose owner runs, nor a name make_name does not give. Best
// effort: errno is kept, and a file that cannot be removed stays.
void remove_abandoned(const char* path);

}  // namespace temporary_files
