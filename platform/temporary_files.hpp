#pragma once
// The temporary files that exist by name while a replacement is written, so that exit and the
// fatal signals remove them: a list of live names, in static storage a signal handler can read.

namespace temporary_files {

// Adds a name that now exists; false when the list is full.
bool add(const char* name);

// Takes a name off the list once it has been renamed or removed.
void drop(const char* name);

// Removes every listed file. Safe in a signal handler.
void remove_all();

}  // namespace temporary_files
