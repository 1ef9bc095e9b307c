// SPDX-License-Identifier: MIT
// Files on Windows: opened through CreateFile, which never waits on a pipe or a device, and handed
// to the callers as C runtime descriptors. A replacement is written under a temporary name beside
// the file and moved over it with MoveFileEx, which replaces the old file in one step.

#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "platform/console.hpp"
#include "platform/io.hpp"
#include "platform/temporary_files.hpp"
#include "platform/windows_handles.hpp"

namespace {

// The console's control handler runs on a thread of its own: it and the calls that make, move
// or drop a listed name take turns, so that no name is made that the list misses and none is
// removed under a rename.
SRWLOCK list_lock = SRWLOCK_INIT;

}  // namespace

namespace temporary_files {
namespace {

constexpr int capacity = 4;
char names[capacity][sizeof files::Replacement::temporary];
bool live[capacity];
bool exit_cleanup_registered = false;

}  // namespace

bool add(const char* name) {
    for (int slot = 0; slot < capacity; ++slot) {
        if (live[slot]) continue;
        const std::size_t length = std::min(std::strlen(name), sizeof names[slot] - 1);
        std::memcpy(names[slot], name, length);
        names[slot][length] = '\0';
        live[slot] = true;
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
        if (live[slot] && std::strcmp(names[slot], name) == 0) live[slot] = false;
}

bool listed(const char* name) {
    for (int slot = 0; slot < capacity; ++slot)
        if (live[slot] && std::strcmp(names[slot], name) == 0) return true;
    return false;
}

void remove_all() {
    ::AcquireSRWLockExclusive(&list_lock);
    for (int slot = 0; slot < capacity; ++slot) {
        if (!live[slot]) continue;
        ::DeleteFileA(names[slot]);
        live[slot] = false;
    }
    ::ReleaseSRWLockExclusive(&list_lock);
}

}  // namespace temporary_files

namespace files {
namespace {

// Holds the temporary-file list still for the few calls that name a file or move it.
class HeldList {
public:
    HeldList() { ::AcquireSRWLockExclusive(&list_lock); }
    ~HeldList() { ::ReleaseSRWLockExclusive(&list_lock); }
    HeldList(const HeldList&) = delete;
    HeldList& operator=(const HeldList&) = delete;
};

// A descriptor for an open handle, or -1 (the handle closed) when the runtime has no room.
int descriptor_for(HANDLE handle, int flags) {
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return descriptor;
}

// Opens for reading, sharing the file with every other reader and writer. A directory opens too
// (FILE_FLAG_BACKUP_SEMANTICS), so that it can be told apart from a file that is not there.
HANDLE open_for_reading(const char* path) {
    return ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool handle_is_regular(HANDLE handle) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION information;
    return ::GetFileInformationByHandle(handle, &information) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string_view base_name(std::string_view path) {
    // remove_prefix, unlike substr, cannot throw: the programs need no C++ runtime.
    if (const std::size_t separator = path.find_last_of("/\\:"); separator != path.npos)
        path.remove_prefix(separator + 1);
    return path;
}

int open_regular(const char* path) {
    const HANDLE handle = open_for_reading(path);
    if (handle == INVALID_HANDLE_VALUE) return windows_handles::fail_with_last_error(-1);
    if (!handle_is_regular(handle)) {
        ::CloseHandle(handle);
        return not_regular;
    }
    return descriptor_for(handle, _O_RDONLY);
}

int open_input(const char* path) {
    const HANDLE handle = open_for_reading(path);
    if (handle == INVALID_HANDLE_VALUE) return windows_handles::fail_with_last_error(-1);
    return descriptor_for(handle, _O_RDONLY);
}

bool is_regular(int descriptor) {
    const HANDLE handle = windows_handles::of(descriptor);
    return handle != INVALID_HANDLE_VALUE && handle_is_regular(handle);
}

std::int64_t size_of(int descriptor) {
    const HANDLE handle = windows_handles::of(descriptor);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle, &size)) return windows_handles::fail_with_last_error(-1);
    return size.QuadPart;
}

const char* failure_reason(int result, int saved_errno) {
    if (result == not_regular) return "not a regular file";
    return std::strerror(saved_errno);
}

bool for_each_name(const char* directory, void (*visit)(void* context, const char* name),
                   void* context) {
    char pattern[MAX_PATH + 3];
    const int length = std::snprintf(pattern, sizeof pattern, "%s\\*", directory ? directory : ".");
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof pattern) {
        errno = ENAMETOOLONG;
        return false;
    }
    WIN32_FIND_DATAA found;
    const HANDLE listing = ::FindFirstFileA(pattern, &found);
    if (listing == INVALID_HANDLE_VALUE) {
        // An empty directory has "." and ".."; only a drive root can have nothing at all.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        return windows_handles::fail_with_last_error(false);
    }
    do {
        const char* const name = found.cFileName;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        visit(context, name);
    } while (::FindNextFileA(listing, &found));
    ::FindClose(listing);
    return true;
}

bool append_to(const char* path, std::string_view text) {
    const HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return windows_handles::fail_with_last_error(false);
    DWORD written = 0;
    const bool whole = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                                   nullptr) &&
                       written == text.size();
    const int saved = whole ? 0 : windows_handles::errno_for(::GetLastError());
    ::CloseHandle(file);
    if (!whole) errno = saved ? saved : ENOSPC;
    return whole;
}

namespace {

// The temporary name for this process's draw.
void choose_temporary_name(Replacement& replacement, unsigned draw) {
    temporary_files::make_name(replacement.temporary, replacement.path,
                               static_cast<std::uint32_t>(::GetCurrentProcessId()), draw);
}

// The directory that holds path, where the new file is made so that the move stays on one
// volume. Either slash separates.
void directory_of(const char* path, char (&directory)[sizeof Replacement::path]) {
    const char* slash = nullptr;
    for (const char* at = path; *at; ++at)
        if (*at == '/' || *at == '\\') slash = at;
    if (!slash) {
        std::strcpy(directory, ".");
    } else if (slash == path || (slash == path + 2 && path[1] == ':')) {
        const std::size_t length = static_cast<std::size_t>(slash - path) + 1;
        std::memcpy(directory, path, length);
        directory[length] = '\0';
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

// Whether the process with this id still runs. One this user may not look at runs all the same.
bool runs(std::uint32_t process) {
    const HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!handle) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = !::GetExitCodeProcess(handle, &code) || code == STILL_ACTIVE;
    ::CloseHandle(handle);
    return running;
}

void remove_if_abandoned(void* context, const char* name) {
    const Abandoned& abandoned = *static_cast<const Abandoned*>(context);
    const std::uint32_t maker = temporary_files::owner_of(name, abandoned.file);
    if (maker == 0) return;
    // The name with the directory: the path and the name's dot and letters.
    char full[sizeof Replacement::temporary];
    std::memcpy(full, abandoned.path.data(), abandoned.path.size());
    std::strcpy(full + abandoned.path.size(), name + abandoned.file.size());
    const bool ours = maker == static_cast<std::uint32_t>(::GetCurrentProcessId());
    if (ours ? temporary_files::listed(full) : runs(maker)) return;
    ::DeleteFileA(full);
}

// Learns what the new file must keep from the old one: its attributes. A read-only file is the
// operator's way of saying "leave it".
bool inspect_old_file(Replacement& replacement) {
    const DWORD attributes = ::GetFileAttributesA(replacement.path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return windows_handles::fail_with_last_error(false);
        replacement.old_exists = false;
        replacement.permissions = FILE_ATTRIBUTE_NORMAL;
        return true;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        errno = EACCES;
        return false;
    }
    replacement.old_exists = true;
    constexpr DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    replacement.permissions = attributes & kept;
    if (replacement.permissions == 0) replacement.permissions = FILE_ATTRIBUTE_NORMAL;
    return true;
}

// Makes the new file under its temporary name, on the list. A name already taken, by a file
// that a killed program left and that could not be removed, costs another draw.
bool create_named(Replacement& replacement) {
    for (unsigned draw = 0; draw < temporary_files::draws_per_owner; ++draw) {
        choose_temporary_name(replacement, draw);
        const HeldList held;
        const HANDLE file = ::CreateFileA(replacement.temporary, GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, replacement.permissions, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return windows_handles::fail_with_last_error(false);
        }
        if (!temporary_files::add(replacement.temporary)) {
            ::CloseHandle(file);
            ::DeleteFileA(replacement.temporary);
            errno = EMFILE;
            return false;
        }
        replacement.named = true;
        replacement.descriptor = descriptor_for(file, _O_WRONLY);
        if (replacement.descriptor >= 0) return true;
        ::DeleteFileA(replacement.temporary);
        temporary_files::drop(replacement.temporary);
        replacement.named = false;
        errno = EMFILE;
        return false;
    }
    errno = EEXIST;
    return false;
}

void close_keeping_errno(int& descriptor) {
    if (descriptor < 0) return;
    const int saved = errno;
    ::_close(descriptor);
    errno = saved;
    descriptor = -1;
}

// Removes a named new file and forgets it.
void remove_named(Replacement& replacement) {
    if (!replacement.named) return;
    const int saved = errno;
    const HeldList held;
    ::DeleteFileA(replacement.temporary);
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
    const HANDLE file = windows_handles::of(replacement.descriptor);
    bool done = file != INVALID_HANDLE_VALUE &&
                (::FlushFileBuffers(file) || windows_handles::fail_with_last_error(false));
    // A failed close can still fail the save here (a network share).
    done = ::_close(replacement.descriptor) == 0 && done;
    replacement.descriptor = -1;
    if (done) {
        const HeldList held;
        done = ::MoveFileExA(replacement.temporary, replacement.path,
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
               windows_handles::fail_with_last_error(false);
        if (done) {
            temporary_files::drop(replacement.temporary);
            replacement.named = false;
        }
    }
    remove_named(replacement);
    return done;
}

void cancel_replacement(Replacement& replacement) {
    close_keeping_errno(replacement.descriptor);
    remove_named(replacement);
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
    const char* file = path;
    for (const char* at = path; *at; ++at)
        if (*at == '/' || *at == '\\' || *at == ':') file = at + 1;
    files::Abandoned abandoned{{path, length}, file};
    if (!abandoned.file.empty() &&
        length + name_letters + 2 <= sizeof files::Replacement::temporary) {
        char directory[sizeof files::Replacement::path];
        files::directory_of(path, directory);
        files::for_each_name(directory, files::remove_if_abandoned, &abandoned);
    }
    errno = saved;
}
