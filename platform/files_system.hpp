// SPDX-License-Identifier: MIT
#pragma once
// What files.cpp needs of each system, in the files_*.cpp of its platform: the syntax of a path,
// and the few calls that make, move and remove the files of a replacement. Included only by the
// files' own .cpp files.

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "platform/files.hpp"
#include "platform/temporary_files.hpp"

namespace files::system {

// The characters that end a directory's part of a path, and those that end anything before a
// file's name (on Windows also a drive's ':').
extern const std::string_view directory_separators;
extern const std::string_view name_separators;
// How much of path is a root that names a directory with its separator ("/", "C:\"), or 0.
std::size_t root_length(std::string_view path);

// close(2); false with errno on failure.
bool close(int descriptor);
// Removes the file at path; false with errno. Safe in a signal handler.
bool remove(const char* path);
// Removes the file at path when no program holds it open, where the system can tell (it cannot
// remove an open file); elsewhere leaves it.
void remove_unless_open(const char* path);

// Holds back whatever could remove the listed temporary files meanwhile (a fatal signal's
// handler, or the console's control handler on its thread) for the few calls that make a
// temporary name, move it or take it away, so that no name is made that the list misses and
// none is removed under a rename. Not to be nested.
class HeldList {
public:
    HeldList();
    ~HeldList();
    HeldList(const HeldList&) = delete;
    HeldList& operator=(const HeldList&) = delete;
};

// Learns what the new file must keep from the old one at replacement.path and makes the new
// file, open for writing in replacement.file: unnamed where the system allows it, otherwise
// through give_temporary_name. False with errno (EACCES: a read-only old file).
bool make_new_file(Replacement& replacement);
// Gives an unnamed new file its temporary name (through give_temporary_name), with HeldList
// held.
bool name_unnamed_file(Replacement& replacement);
// Makes the new contents durable; a new file that is moved by its name is closed here, where a
// failed close can still fail the replacement.
bool make_durable(Replacement& replacement);
// Puts the new file, under its temporary name, in place of the old one in one step, with
// HeldList held; a replacement whose file is still open moves it through that file.
bool move_into_place(Replacement& replacement);
// Makes the move itself durable, where that takes a call of its own.
void settle_directory(const char* directory);

// Tries the temporary names of this process for replacement.path, draw by draw, until make_as
// makes the new file under one (true) or fails otherwise than with EEXIST; the name made is then
// on the list. With HeldList held.
template <typename MakeAs>
bool give_temporary_name(Replacement& replacement, MakeAs make_as);

// The directory that holds path, where the new file must be made so that the move stays on one
// file system.
void directory_of(const char* path, char (&directory)[sizeof Replacement::path]);

// The shared half of give_temporary_name: the name for a draw, and the list.
void choose_temporary_name(Replacement& replacement, unsigned draw);
bool list_temporary_name(Replacement& replacement);

template <typename MakeAs>
bool give_temporary_name(Replacement& replacement, MakeAs make_as) {
    for (unsigned draw = 0; draw < temporary_files::draws_per_owner; ++draw) {
        choose_temporary_name(replacement, draw);
        if (make_as(replacement.temporary)) return list_temporary_name(replacement);
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace files::system
