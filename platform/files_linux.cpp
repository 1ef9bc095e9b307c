// SPDX-License-Identifier: MIT
// Files on Linux: a FIFO opened for reading blocks until a writer comes, unless O_NONBLOCK; so
// open without blocking, look at what it is, and only then read. A replacement is written into a
// file with no name (O_TMPFILE), linked under its temporary name and renamed into place at the
// end; where the file system has no unnamed files, it has its temporary name from the start.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"
#include "platform/files_system.hpp"
#include "platform/io.hpp"
#include "platform/signals_linux.hpp"

namespace files {

File open_regular(const char* path) {
    const int file = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A Unix-domain socket cannot be opened at all (ENXIO), but it is there and not a file.
    if (file < 0) return File(errno == ENXIO ? not_regular : -1);
    File opened(file);
    struct stat status;
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular || ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0)
        return File(regular ? -1 : not_regular);
    return opened;
}

File open_input(const char* path) {
    int file;
    do file = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (file < 0 && errno == EINTR);
    return File(file);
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

bool list_names(const char* directory, void (*visit)(void* context, const char* name),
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

const char* current_directory(char* into, std::size_t size) { return ::getcwd(into, size); }

bool append_to(const char* path, std::string_view text) {
    const File file(
        ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!file.is_open()) return false;
    const ssize_t written = io::write_some(file.descriptor(), text.data(), text.size());
    if (written >= 0) errno = EAGAIN;
    return written == static_cast<ssize_t>(text.size());
}

namespace system {

const std::string_view directory_separators = "/";
const std::string_view name_separators = "/";

std::size_t root_length(std::string_view path) { return path.starts_with('/') ? 1 : 0; }

bool close(int descriptor) { return ::close(descriptor) == 0; }

bool remove(const char* path) { return ::unlink(path) == 0; }

// An open file can be removed here, so a file whose maker is unknown may be in use: it stays.
void remove_unless_open(const char*) {}

namespace {

// The signals held back, and the mask before; HeldList is never nested, and a handler can run
// only while none is held.
sigset_t previous_mask;

// What the new file keeps from the old one.
struct OldFile {
    bool exists = false;
    mode_t permissions = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

bool inspect_old_file(const char* path, OldFile& old) {
    struct stat status;
    if (::stat(path, &status) != 0) {
        if (errno != ENOENT) return false;
        const mode_t mask = ::umask(0);
        ::umask(mask);
        old.permissions = static_cast<mode_t>(0644 & ~mask);
        return true;
    }
    old = {true, static_cast<mode_t>(status.st_mode & 07777), status.st_uid, status.st_gid};
    // Renaming over a read-only file would succeed in a writable directory.
    return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// The path through /proc that names an unnamed file: linkat through it lets any user link the
// file (AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH before Linux 6.10).
struct ProcPath {
    explicit ProcPath(int descriptor) {
        std::snprintf(text, sizeof text, "/proc/self/fd/%d", descriptor);
    }
    char text[32];
};

// An unnamed file where the file system allows it; without /proc (a chroot) it could never be
// given a name, so the named file must do.
bool create_unnamed(Replacement& replacement, const char* directory) {
#ifdef O_TMPFILE
    replacement.file = File(::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!replacement.file.is_open()) return false;
    if (::faccessat(AT_FDCWD, ProcPath(replacement.file.descriptor()).text, F_OK, 0) == 0)
        return true;
    replacement.file = File{};
#else
    (void)replacement;
    (void)directory;
#endif
    errno = EOPNOTSUPP;
    return false;
}

bool create_named(Replacement& replacement) {
    const HeldList held;
    return give_temporary_name(replacement, [&](const char* name) {
        replacement.file =
            File(::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600));
        return replacement.file.is_open();
    });
}

// Gives the new file the old one's owner (best effort: only root may give a file away) and
// permission bits. A file system without permission bits (FAT) counts as kept when the new file
// already shows them.
bool keep_attributes(int descriptor, const OldFile& old) {
    if (old.exists) {
        [[maybe_unused]] const int refused = ::fchown(descriptor, old.owner, old.group);
    }
    if (::fchmod(descriptor, old.permissions) == 0) return true;
    const int saved = errno;
    struct stat status;
    if (::fstat(descriptor, &status) == 0 && (status.st_mode & 07777) == old.permissions)
        return true;
    errno = saved;
    return false;
}

}  // namespace

HeldList::HeldList() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : signals::fatal) sigaddset(&held, signal_number);
    ::sigprocmask(SIG_BLOCK, &held, &previous_mask);
}

HeldList::~HeldList() {
    const int saved = errno;
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    errno = saved;
}

bool make_new_file(Replacement& replacement) {
    OldFile old;
    if (!inspect_old_file(replacement.path, old)) return false;
    char directory[sizeof Replacement::path];
    directory_of(replacement.path, directory);
    // Only a file system or kernel without unnamed files calls for the named file; any other
    // refusal, such as a directory this user may not write, would refuse that too.
    if (!create_unnamed(replacement, directory) &&
        (!(errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) ||
         !create_named(replacement)))
        return false;
    return keep_attributes(replacement.file.descriptor(), old);
}

bool name_unnamed_file(Replacement& replacement) {
    const ProcPath unnamed(replacement.file.descriptor());
    return give_temporary_name(replacement, [&](const char* name) {
        return ::linkat(AT_FDCWD, unnamed.text, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
    });
}

bool make_durable(Replacement& replacement) {
    const bool synced = ::fsync(replacement.file.descriptor()) == 0;
    if (!replacement.named) return synced;
    return replacement.file.close() && synced;
}

bool move_into_place(Replacement& replacement) {
    return std::rename(replacement.temporary, replacement.path) == 0;
}

// The new file is in place by now, so a failure here changes nothing: the old contents are gone
// either way.
void settle_directory(const char* directory) {
    const File file(::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (file.is_open()) ::fsync(file.descriptor());
}

}  // namespace system
}  // namespace files
