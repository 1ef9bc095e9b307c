// SPDX-License-Identifier: MIT
// The files' logic, the same on every platform: the list of live temporary names, the sweep of
// abandoned ones, and the steps of a replacement, over the system calls of files_system.hpp.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/fatal_signals.hpp"
#include "platform/files.hpp"
#include "platform/files_system.hpp"
#include "platform/io.hpp"
#include "platform/process.hpp"
#include "platform/temporary_files.hpp"

namespace temporary_files {
namespace {

constexpr int capacity = 4;
// The names, and whether each slot holds a live one. A handler reads a slot only once its flag
// is set, and the flag is cleared before the name changes.
char names[capacity][sizeof files::Replacement::temporary];
volatile std::sig_atomic_t live[capacity];
// The process that listed them; a child never removes its parent's files.
volatile std::uint32_t owner = 0;
bool exit_cleanup_registered = false;

}  // namespace

bool add(const char* name) {
    for (int slot = 0; slot < capacity; ++slot) {
        if (live[slot]) continue;
        const std::size_t length = std::min(std::strlen(name), sizeof names[slot] - 1);
        std::memcpy(names[slot], name, length);
        names[slot][length] = '\0';
        owner = process::id();
        live[slot] = 1;
        if (!exit_cleanup_registered) {
            exit_cleanup_registered = std::atexit(remove_all) == 0;
            // So that a program that never makes one links none of the removal.
            fatal_signals::undo_with(remove_all);
        }
        return true;
    }
    return false;
}

void drop(const char* name) {
    for (int slot = 0; slot < capacity; ++slot)
        if (live[slot] && std::strcmp(names[slot], name) == 0) live[slot] = 0;
}

bool listed(const char* name) {
    for (int slot = 0; slot < capacity; ++slot)
        if (live[slot] && owner == process::id() && std::strcmp(names[slot], name) == 0)
            return true;
    return false;
}

void remove_all() {
    const files::system::HeldList held;
    if (owner != process::id()) return;
    for (int slot = 0; slot < capacity; ++slot) {
        if (!live[slot]) continue;
        files::system::remove(names[slot]);
        live[slot] = 0;
    }
}

}  // namespace temporary_files

namespace files {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        discard();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

bool File::close() {
    if (descriptor_ < 0) return true;
    return system::close(std::exchange(descriptor_, -1));
}

void File::discard() noexcept {
    if (descriptor_ < 0) return;
    const int saved = errno;
    system::close(std::exchange(descriptor_, -1));
    errno = saved;
}

std::string_view base_name(std::string_view path) {
    // remove_prefix, unlike substr, cannot throw: the programs need no C++ runtime.
    if (const std::size_t separator = path.find_last_of(system::name_separators);
        separator != path.npos)
        path.remove_prefix(separator + 1);
    return path;
}

const char* failure_reason(int result, int saved_errno) {
    if (result == not_regular) return "not a regular file";
    return std::strerror(saved_errno);
}

void system::directory_of(const char* path, char (&directory)[sizeof Replacement::path]) {
    const std::string_view whole(path);
    const std::size_t separator = whole.find_last_of(directory_separators);
    if (separator == whole.npos) {
        std::strcpy(directory, ".");
        return;
    }
    // A root keeps its separator: "/" is a directory where "" is none.
    const std::size_t length = separator < root_length(whole) ? separator + 1 : separator;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
}

void system::choose_temporary_name(Replacement& replacement, unsigned draw) {
    temporary_files::make_name(replacement.temporary, replacement.path, process::id(), draw);
}

// A list that is full costs the name just made: the file is closed and removed.
bool system::list_temporary_name(Replacement& replacement) {
    replacement.named = true;
    if (temporary_files::add(replacement.temporary)) return true;
    replacement.file = File{};
    remove(replacement.temporary);
    replacement.named = false;
    errno = EMFILE;
    return false;
}

namespace {

// What temporary_files::remove_abandoned looks at: the replaced file's path and its name without
// the directory.
struct Abandoned {
    std::string_view path;
    std::string_view file;
};

void remove_if_abandoned(const Abandoned& abandoned, const char* name) {
    const std::optional<std::uint32_t> maker = temporary_files::owner_of(name, abandoned.file);
    if (!maker) return;
    // The name with the directory: the path and the name's dot and letters.
    char full[sizeof Replacement::temporary];
    std::memcpy(full, abandoned.path.data(), abandoned.path.size());
    std::strcpy(full + abandoned.path.size(), name + abandoned.file.size());
    if (*maker == 0) {
        system::remove_unless_open(full);
        return;
    }
    const bool ours = *maker == process::id();
    if (ours ? temporary_files::listed(full) : process::runs(*maker)) return;
    system::remove(full);
}

// Closes the new file and removes its name, if it has one, keeping errno.
void remove_new_file(Replacement& replacement) {
    const int saved = errno;
    replacement.file = File{};
    if (replacement.named) {
        const system::HeldList held;
        system::remove(replacement.temporary);
        temporary_files::drop(replacement.temporary);
        replacement.named = false;
    }
    errno = saved;
}

// Gives the new file its name, if it has none yet, and moves it into place. True once the new
// contents are where the old ones were; the file is then off the list.
bool move_new_file(Replacement& replacement) {
    const system::HeldList held;
    if (!replacement.named && !system::name_unnamed_file(replacement)) return false;
    if (!system::move_into_place(replacement)) return false;
    temporary_files::drop(replacement.temporary);
    replacement.named = false;
    return true;
}

}  // namespace

bool start_replacement(Replacement& replacement, const char* path) {
    replacement = Replacement{};
    const std::size_t length = std::strlen(path);
    if (length == 0 || length >= sizeof replacement.path) {
        errno = length == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    std::memcpy(replacement.path, path, length + 1);
    temporary_files::remove_abandoned(path);
    if (system::make_new_file(replacement)) return true;
    remove_new_file(replacement);
    return false;
}

bool write_replacement(Replacement& replacement, const void* bytes, std::size_t size) {
    if (!replacement.file.is_open()) {
        errno = EBADF;
        return false;
    }
    return io::write_all(replacement.file.descriptor(), bytes, size);
}

bool finish_replacement(Replacement& replacement) {
    if (!replacement.file.is_open()) {
        errno = EBADF;
        return false;
    }
    const bool done = system::make_durable(replacement) && move_new_file(replacement);
    // A failure here leaves the old file; an unnamed file that was never linked goes with the
    // close.
    remove_new_file(replacement);
    if (done) {
        char directory[sizeof Replacement::path];
        system::directory_of(replacement.path, directory);
        system::settle_directory(directory);
    }
    return done;
}

void cancel_replacement(Replacement& replacement) { remove_new_file(replacement); }

bool replace_file(const char* path, std::string_view contents) {
    Replacement replacement;
    if (!start_replacement(replacement, path)) return false;
    if (!write_replacement(replacement, contents.data(), contents.size())) {
        cancel_replacement(replacement);
        return false;
    }
    return finish_replacement(replacement);
}

}  // namespace files

void temporary_files::remove_abandoned(const char* path) {
    const int saved = errno;
    const std::size_t length = std::strlen(path);
    files::Abandoned abandoned{{path, length}, files::base_name(path)};
    if (!abandoned.file.empty() &&
        length + name_letters + 2 <= sizeof files::Replacement::temporary) {
        char directory[sizeof files::Replacement::path];
        files::system::directory_of(path, directory);
        files::for_each_name(directory, [&abandoned](const char* name) {
            files::remove_if_abandoned(abandoned, name);
        });
    }
    errno = saved;
}
