// SPDX-License-Identifier: MIT
// Files on Linux: a FIFO opened for reading blocks until a writer comes, unless O_NONBLOCK; so
// open without blocking, look at what it is, and only then read. A replacement is written into a
// file with no name (O_TMPFILE) and linked and renamed into place at the end.

#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.hpp"
#include "platform/io.hpp"
#include "platform/signals_linux.hpp"
#include "platform/temporary_files.hpp"

namespace temporary_files {
namespace {

constexpr int capacity = 4;
// The names, and whether each slot holds a live one. A handler reads a slot only once its flag
// is set, and the flag is cleared before the name changes.
char names[capacity][sizeof files::Replacement::temporary];
volatile sig_atomic_t live[capacity];
// The process that listed them; a child never removes its parent's files.
pid_t owner = 0;
bool exit_cleanup_registered = false;

}  // namespace

bool add(const char* name) {
    for (int slot = 0; slot < capacity; ++slot) {
        if (live[slot]) continue;
        const std::size_t length = std::min(std::strlen(name), sizeof names[slot] - 1);
        std::memcpy(names[slot], name, length);
        names[slot][length] = '\0';
        owner = ::getpid();
        live[slot] = 1;
        if (!exit_cleanup_registered) {
            exit_cleanup_registered = std::atexit(remove_all) == 0;
            console::remove_on_fatal_signals(remove_all);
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
        if (live[slot] && owner == ::getpid() && std::strcmp(names[slot], name) == 0) return true;
    return false;
}

void remove_all() {
    if (owner != ::getpid()) return;
    for (int slot = 0; slot < capacity; ++slot) {
        if (!live[slot]) continue;
        ::unlink(names[slot]);
        live[slot] = 0;
    }
}

}  // namespace temporary_files

namespace files {

std::string_view base_name(std::string_view path) {
    // remove_prefix, unlike substr, cannot throw: the programs need no C++ runtime.
    if (const std::size_t slash = path.rfind('/'); slash != path.npos)
        path.remove_prefix(slash + 1);
    return path;
}

int open_regular(const char* path) {
    const int file = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A Unix-domain socket cannot be opened at all (ENXIO), but it is there and not a file.
    if (file < 0) return errno == ENXIO ? not_regular : -1;
    struct stat status;
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular || ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int saved = errno;
        ::close(file);
        errno = saved;
        return regular ? -1 : not_regular;
    }
    return file;
}

int open_input(const char* path) {
    int file;
    do file = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (file < 0 && errno == EINTR);
    return file;
}

bool is_regular(int descriptor) {
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

std::int64_t size_of(int descriptor) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return -1;
    return status.st_size;
}

const char* failure_reason(int result, int saved_errno) {
    if (result == not_regular) return "not a regular file";
    return std::strerror(saved_errno);
}

bool for_each_name(const char* directory, void (*visit)(void* context, const char* name),
                   void* context) {
    DIR* const listing = ::opendir(directory ? directory : ".");
    if (!listing) return false;
    while (const dirent* entry = ::readdir(listing)) {
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        visit(context, name);
    }
    ::closedir(listing);
    return true;
}

bool append_to(const char* path, std::string_view text) {
    const int file =
        ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (file < 0) return false;
    const ssize_t written = io::write_some(file, text.data(), text.size());
    const int saved = errno;
    ::close(file);
    errno = written < 0 ? saved : EAGAIN;
    return written == static_cast<ssize_t>(text.size());
}

namespace {

// The signals that end a program while a temporary name exists. They are held back for the few
// calls that give a file its name and move it, so that no name is made that the list misses.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal_number : signals::fatal) sigaddset(&held, signal_number);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~HeldSignals() {
        const int saved = errno;
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
        errno = saved;
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_;
};

// Closes a descriptor without losing the errno of the failure that made us close it.
void close_keeping_errno(int& descriptor) {
    if (descriptor < 0) return;
    const int saved = errno;
    ::close(descriptor);
    errno = saved;
    descriptor = -1;
}

// The temporary name for this process's draw.
void choose_temporary_name(Replacement& replacement, unsigned draw) {
    temporary_files::make_name(replacement.temporary, replacement.path,
                               static_cast<std::uint32_t>(::getpid()), draw);
}

// The directory that holds path, where the new file must be made so that the rename stays on one
// file system.
void directory_of(const char* path, char (&directory)[sizeof Replacement::path]) {
    const char* const slash = std::strrchr(path, '/');
    if (!slash) {
        std::strcpy(directory, ".");
    } else if (slash == path) {
        std::strcpy(directory, "/");
    } else {
        const std::size_t length = static_cast<std::size_t>(slash - path);
        std::memcpy(directory, path, length);
        directory[length] = '\0';
    }
}

// What temporary_files::remove_abandoned looks at: the replaced file's path and its name without
// the directory.
struct Abandoned {
    std::string_view path;
    std::string_view file;
};

// Whether the process with this id still runs. One that runs under another user cannot be
// signalled (EPERM), but runs all the same.
bool runs(std::uint32_t process) {
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

void remove_if_abandoned(void* context, const char* name) {
    const Abandoned& abandoned = *static_cast<const Abandoned*>(context);
    const std::uint32_t maker = temporary_files::owner_of(name, abandoned.file);
    if (maker == 0) return;
    // The name with the directory: the path and the name's dot and letters.
    char full[sizeof Replacement::temporary];
    std::memcpy(full, abandoned.path.data(), abandoned.path.size());
    std::strcpy(full + abandoned.path.size(), name + abandoned.file.size());
    const bool ours = maker == static_cast<std::uint32_t>(::getpid());
    if (ours ? temporary_files::listed(full) : runs(maker)) return;
    ::unlink(full);
}

// Learns what the new file must keep from the old one.
bool inspect_old_file(Replacement& replacement) {
    struct stat status;
    if (::stat(replacement.path, &status) != 0) {
        if (errno != ENOENT) return false;
        const mode_t mask = ::umask(0);
        ::umask(mask);
        replacement.permissions = static_cast<mode_t>(0644 & ~mask);
        replacement.old_exists = false;
        return true;
    }
    replacement.permissions = static_cast<mode_t>(status.st_mode & 07777);
    replacement.owner = status.st_uid;
    replacement.group = status.st_gid;
    replacement.old_exists = true;
    // Renaming over a read-only file would succeed in a writable directory.
    return ::faccessat(AT_FDCWD, replacement.path, W_OK, AT_EACCESS) == 0;
}

// An unnamed file where the file system allows it. The name comes later through /proc, which
// lets any user link the file (linkat's AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH before
// Linux 6.10); without /proc (a chroot) the named file must do.
bool create_unnamed(Replacement& replacement, const char* directory) {
#ifdef O_TMPFILE
    replacement.descriptor = ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (replacement.descriptor < 0) return false;
    std::snprintf(replacement.descriptor_path, sizeof replacement.descriptor_path,
                  "/proc/self/fd/%d", replacement.descriptor);
    if (::faccessat(AT_FDCWD, replacement.descriptor_path, F_OK, 0) == 0) return true;
    close_keeping_errno(replacement.descriptor);
    errno = EOPNOTSUPP;
#else
    (void)replacement;
    (void)directory;
    errno = EOPNOTSUPP;
#endif
    return false;
}

bool create_named(Replacement& replacement) {
    const HeldSignals held;
    for (unsigned draw = 0; draw < temporary_files::draws_per_owner; ++draw) {
        choose_temporary_name(replacement, draw);
        replacement.descriptor = ::open(replacement.temporary,
                                        O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (replacement.descriptor >= 0 || errno != EEXIST) break;
    }
    if (replacement.descriptor < 0) return false;
    replacement.named = true;
    if (!temporary_files::add(replacement.temporary)) {
        ::unlink(replacement.temporary);
        close_keeping_errno(replacement.descriptor);
        errno = EMFILE;
        return false;
    }
    return true;
}

// Gives the new file the old one's owner (best effort: only root may give a file away) and
// permission bits. A file system without permission bits (FAT) counts as kept when the new file
// already shows them.
bool keep_attributes(const Replacement& replacement) {
    if (replacement.old_exists) {
        [[maybe_unused]] const int refused =
            ::fchown(replacement.descriptor, replacement.owner, replacement.group);
    }
    if (::fchmod(replacement.descriptor, replacement.permissions) == 0) return true;
    const int saved = errno;
    struct stat status;
    if (::fstat(replacement.descriptor, &status) == 0 &&
        (status.st_mode & 07777) == replacement.permissions)
        return true;
    errno = saved;
    return false;
}

// Gives an unnamed file its temporary name, on the list. A name already taken, by a file that a
// killed program left and that could not be removed, costs another draw.
bool link_unnamed(Replacement& replacement) {
    for (unsigned draw = 0; draw < temporary_files::draws_per_owner; ++draw) {
        choose_temporary_name(replacement, draw);
        if (::linkat(AT_FDCWD, replacement.descriptor_path, AT_FDCWD, replacement.temporary,
                     AT_SYMLINK_FOLLOW) == 0) {
            replacement.named = true;
            if (temporary_files::add(replacement.temporary)) return true;
            ::unlink(replacement.temporary);
            errno = EMFILE;
            return false;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Makes the rename itself durable. The new file is in place by now, so a failure here changes
// nothing: the old contents are gone either way.
void sync_directory(const char* path) {
    char directory[sizeof Replacement::path];
    directory_of(path, directory);
    const int file = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0) return;
    ::fsync(file);
    ::close(file);
}

// Removes a named new file and forgets it.
void remove_named(Replacement& replacement) {
    if (!replacement.named) return;
    const int saved = errno;
    ::unlink(replacement.temporary);
    temporary_files::drop(replacement.temporary);
    replacement.named = false;
    errno = saved;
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
    if (!inspect_old_file(replacement)) return false;
    temporary_files::remove_abandoned(path);
    char directory[sizeof Replacement::path];
    directory_of(path, directory);
    if (create_unnamed(replacement, directory)) return true;
    // Only a file system or kernel without unnamed files calls for the named file; any other
    // refusal, such as a directory this user may not write, would refuse that too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    return create_named(replacement);
}

bool write_replacement(Replacement& replacement, const void* bytes, std::size_t size) {
    if (replacement.descriptor < 0) {
        errno = EBADF;
        return false;
    }
    return io::write_all(replacement.descriptor, bytes, size);
}

bool finish_replacement(Replacement& replacement) {
    if (replacement.descriptor < 0) {
        errno = EBADF;
        return false;
    }
    bool done = keep_attributes(replacement) && ::fsync(replacement.descriptor) == 0;
    if (replacement.named) {
        // A failed close can still fail the save here (NFS, quota).
        done = ::close(replacement.descriptor) == 0 && done;
        replacement.descriptor = -1;
    }
    if (done) {
        const HeldSignals held;
        done = (replacement.named || link_unnamed(replacement)) &&
               std::rename(replacement.temporary, replacement.path) == 0;
        if (done) {
            temporary_files::drop(replacement.temporary);
            replacement.named = false;
        }
        remove_named(replacement);
    } else {
        remove_named(replacement);
    }
    // An unnamed file that was never linked goes with this close.
    close_keeping_errno(replacement.descriptor);
    if (done) sync_directory(replacement.path);
    return done;
}

void cancel_replacement(Replacement& replacement) {
    remove_named(replacement);
    close_keeping_errno(replacement.descriptor);
}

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
    const char* const slash = std::strrchr(path, '/');
    files::Abandoned abandoned{{path, length}, slash ? slash + 1 : path};
    if (!abandoned.file.empty() &&
        length + name_letters + 2 <= sizeof files::Replacement::temporary) {
        char directory[sizeof files::Replacement::path];
        files::directory_of(path, directory);
        files::for_each_name(directory, files::remove_if_abandoned, &abandoned);
    }
    errno = saved;
}
