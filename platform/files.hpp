// SPDX-License-Identifier: MIT
#pragma once
// The files the programs read and write by name: VELMORA.INI, the caller file, the data files, a
// log file, and the directory that holds them.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace files {

// What open_regular gives when path names something that is not a regular file.
inline constexpr int not_regular = -2;

// An open file that closes itself when it goes, or why it could not be opened.
class File {
public:
    File() = default;
    explicit File(int descriptor) : descriptor_(descriptor) {}
    File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { discard(); }

    bool is_open() const { return descriptor_ >= 0; }
    // The descriptor, for reads and writes (io), while the file is open.
    int descriptor() const { return descriptor_; }
    // 0 while open; otherwise what the open gave: -1 (errno said why) or not_regular.
    int failure() const { return descriptor_ >= 0 ? 0 : descriptor_; }
    // Closes the file now. False, with errno, when the close reported a failure (NFS, a quota).
    bool close();
    // Gives up the descriptor, open, to the caller, who closes it (a File of it will).
    int release() { return std::exchange(descriptor_, -1); }

private:
    // Closes the file, keeping errno.
    void discard() noexcept;

    int descriptor_ = -1;
};

// The last part of path, after the directories: what follows the last '/' (on Windows also the
// last '\\' or a drive's ':').
std::string_view base_name(std::string_view path);

// Opens path for reading; the failure is -1 with errno when it cannot be opened, or
// not_regular. Only a regular file will do: a FIFO, a device (/dev/zero, /dev/stdin on a
// terminal), a socket or a directory is turned away at once instead of blocking in the open or
// feeding bytes for ever. Reads of the file block as usual. Other programs may read, write,
// rename or remove the file while it is open; on Windows before 10 (and under wine) it cannot be
// replaced until it is closed, so the programs close a file once they have read it.
File open_regular(const char* path);

// Opens path for reading, whatever it is: for input the user names on purpose, where a FIFO or
// a process substitution (<(zcat file.gz)) is what they mean. The failure is -1 with errno.
File open_input(const char* path);

// Whether the open descriptor is a regular file.
bool is_regular(int descriptor);

// The size of the open file in bytes, or -1 with errno.
std::int64_t size_of(int descriptor);

// Why an open failed with `result` (File::failure: -1 or not_regular), or why a read failed
// (-1): the system's text for the errno saved right after the call, or "not a regular file".
const char* failure_reason(int result, int saved_errno);

// The system's listing of directory (null: the current one), "." and ".." left out, in no
// particular order: visit(context, name) for each name. False, with errno, when the directory
// cannot be read.
bool list_names(const char* directory, void (*visit)(void* context, const char* name),
                void* context);

// Calls visit(name) with each name in directory, as list_names lists them.
template <typename Visit>
bool for_each_name(const char* directory, Visit visit) {
    return list_names(
        directory,
        [](void* context, const char* name) { (*static_cast<Visit*>(context))(name); }, &visit);
}

// Writes the current directory's path and a NUL into into, which holds size bytes: into, or
// null with errno when it cannot be known or does not fit.
const char* current_directory(char* into, std::size_t size);

// Appends text to the file at path, creating it (mode 0644 as the umask allows) when missing,
// in one write that never blocks: a FIFO without a reader, or one that is full, takes nothing.
// False, with errno, when the text could not be written whole.
bool append_to(const char* path, std::string_view text);

// A new version of a file being written beside it, to replace it in one step: a program that
// opens the file meanwhile gets the old contents or the new, whole, and one that holds the old
// file open keeps reading the old contents (where the system cannot replace an open file, the
// replacement fails instead, EACCES, and leaves the old file). The new file takes the old one's owner (where this
// user may give it) and permission bits or attributes; a file made from nothing gets mode 0644
// as the umask allows. While it is written the new file has no name where the system allows it,
// so a kill leaves nothing behind; elsewhere it has a temporary name (temporary_files: the path,
// a dot and six letters), which exit and every fatal signal remove. A kill that cannot be caught
// can leave that name behind; the next replacement of the file removes it once its maker is gone.
struct Replacement {
    File file;              // where the new contents go; closed when none is open
    bool named = false;     // the new file has its temporary name already
    char path[4096]{};      // the file to replace
    char temporary[4096 + 8]{};
};

// Starts a replacement of path. False, with errno, when the new file cannot be made, or when this
// user may not write the old file (a read-only file is the operator's way of saying "leave it":
// EACCES).
bool start_replacement(Replacement& replacement, const char* path);

// Appends bytes to the new contents. False, with errno, on failure.
bool write_replacement(Replacement& replacement, const void* bytes, std::size_t size);

// Makes the new contents durable and puts them in place of the old file. False, with errno, when
// that failed: the old file is then as it was and nothing of the new one is left. Either way the
// replacement is over.
bool finish_replacement(Replacement& replacement);

// Gives up a replacement: the old file stays, and nothing of the new one is left.
void cancel_replacement(Replacement& replacement);

// The whole of it for a small file: path holds exactly contents afterwards, or, on false (with
// errno), is as it was.
bool replace_file(const char* path, std::string_view contents);

}  // namespace files
