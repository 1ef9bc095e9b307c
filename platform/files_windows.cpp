// SPDX-License-Identifier: MIT
// Files on Windows: opened through CreateFile, which never waits on a pipe or a device, and handed
// to the callers as C runtime descriptors. A replacement is written under its temporary name,
// held open without sharing so that no sweep can remove it, and renamed over the old file
// through that handle.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "platform/files.hpp"
#include "platform/files_system.hpp"
#include "platform/windows_handles.hpp"

namespace files {
namespace {

// A descriptor for an open handle, or -1 (the handle closed) when the runtime has no room.
File descriptor_for(HANDLE handle, int flags) {
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return File(descriptor);
}

// Opens for reading, sharing the file with every other reader and writer and with a rename or
// removal of it. A directory opens too (FILE_FLAG_BACKUP_SEMANTICS), so that it can be told apart
// from a file that is not there.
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

File open_regular(const char* path) {
    const HANDLE handle = open_for_reading(path);
    if (handle == INVALID_HANDLE_VALUE) return File(windows_handles::fail_with_last_error(-1));
    if (!handle_is_regular(handle)) {
        ::CloseHandle(handle);
        return File(not_regular);
    }
    return descriptor_for(handle, _O_RDONLY);
}

File open_input(const char* path) {
    const HANDLE handle = open_for_reading(path);
    if (handle == INVALID_HANDLE_VALUE) return File(windows_handles::fail_with_last_error(-1));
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

bool list_names(const char* directory, void (*visit)(void* context, const char* name),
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

const char* current_directory(char* into, std::size_t size) {
    const DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(size), into);
    if (length == 0) return windows_handles::fail_with_last_error(nullptr);
    if (length >= size) {
        errno = ERANGE;
        return nullptr;
    }
    return into;
}

bool append_to(const char* path, std::string_view text) {
    // Shared as every file the programs open, so that a sysop may move or remove the log meanwhile.
    const HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

namespace system {

const std::string_view directory_separators = "/\\";
const std::string_view name_separators = "/\\:";

std::size_t root_length(std::string_view path) {
    const auto separator = [](char at) { return at == '/' || at == '\\'; };
    if (!path.empty() && separator(path[0])) return 1;
    if (path.size() >= 3 && path[1] == ':' && separator(path[2])) return 3;
    return 0;
}

bool close(int descriptor) { return ::_close(descriptor) == 0; }

bool remove(const char* path) {
    return ::DeleteFileA(path) || windows_handles::fail_with_last_error(false);
}

// A file held open without delete sharing, as every replacement holds its new one until it is
// in place, cannot be removed.
void remove_unless_open(const char* path) { ::DeleteFileA(path); }

namespace {

// The console's control handler runs on a thread of its own: it and the calls that make, move
// or drop a listed name take turns.
SRWLOCK list_lock = SRWLOCK_INIT;

// What the new file keeps of the old one: its attributes. A read-only file is the operator's way
// of saying "leave it".
bool old_attributes(const char* path, DWORD& kept) {
    const DWORD attributes = ::GetFileAttributesA(path);
    kept = FILE_ATTRIBUTE_NORMAL;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ||
               windows_handles::fail_with_last_error(false);
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        errno = attributes & FILE_ATTRIBUTE_DIRECTORY ? EISDIR : EACCES;
        return false;
    }
    constexpr DWORD keep = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes & keep) kept = attributes & keep;
    return true;
}

// Renames the open file to path, over a file of that name. POSIX semantics (Windows 10 and
// later) replace a file that others hold open too; the plain rename is what older systems have.
// The system takes the new name as the kernel's full path (\??\C:\...): a name alone
// would be taken relative to the current directory under some systems.
bool rename_open_file(HANDLE file, const char* path) {
    constexpr std::size_t room = sizeof Replacement::path + 8;
    WCHAR wide[room];
    WCHAR full[room] = L"\\??\\";
    constexpr DWORD prefix = 4;
    if (::MultiByteToWideChar(CP_ACP, 0, path, -1, wide, room) == 0)
        return windows_handles::fail_with_last_error(false);
    const DWORD length = ::GetFullPathNameW(wide, room - prefix, full + prefix, nullptr);
    if (length == 0) return windows_handles::fail_with_last_error(false);
    if (length >= room - prefix) {
        errno = ENAMETOOLONG;
        return false;
    }
    const std::size_t name_bytes = (prefix + length) * sizeof(WCHAR);
    alignas(FILE_RENAME_INFO) unsigned char buffer[sizeof(FILE_RENAME_INFO) + sizeof full]{};
    auto* const rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
    rename->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(rename->FileName, full, name_bytes);
    // The flags take the place of ReplaceIfExists: FILE_RENAME_FLAG_REPLACE_IF_EXISTS (1) and
    // FILE_RENAME_FLAG_POSIX_SEMANTICS.
    const DWORD flags = 1 | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    std::memcpy(buffer, &flags, sizeof flags);
    const auto size = static_cast<DWORD>(offsetof(FILE_RENAME_INFO, FileName) + name_bytes);
    // FileRenameInfoEx, which the headers name only for a Windows 10 target.
    constexpr auto rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    if (::SetFileInformationByHandle(file, rename_info_ex, rename, size)) return true;
    std::memset(buffer, 0, sizeof flags);
    rename->ReplaceIfExists = TRUE;
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename, size) ||
           windows_handles::fail_with_last_error(false);
}

}  // namespace

HeldList::HeldList() { ::AcquireSRWLockExclusive(&list_lock); }

HeldList::~HeldList() { ::ReleaseSRWLockExclusive(&list_lock); }

bool make_new_file(Replacement& replacement) {
    DWORD attributes = 0;
    if (!old_attributes(replacement.path, attributes)) return false;
    const HeldList held;
    return give_temporary_name(replacement, [&](const char* name) {
        const HANDLE file = ::CreateFileA(name, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          attributes, nullptr);
        if (file == INVALID_HANDLE_VALUE) return windows_handles::fail_with_last_error(false);
        replacement.file = descriptor_for(file, _O_WRONLY);
        // A runtime without room for the descriptor leaves the file; it is removed by name.
        if (!replacement.file.is_open()) {
            ::DeleteFileA(name);
            errno = EMFILE;
        }
        return replacement.file.is_open();
    });
}

// Every new file has its name from the start here.
bool name_unnamed_file(Replacement&) {
    errno = EINVAL;
    return false;
}

bool make_durable(Replacement& replacement) {
    const HANDLE file = windows_handles::of(replacement.file.descriptor());
    return file != INVALID_HANDLE_VALUE &&
           (::FlushFileBuffers(file) || windows_handles::fail_with_last_error(false));
}

bool move_into_place(Replacement& replacement) {
    const HANDLE file = windows_handles::of(replacement.file.descriptor());
    if (file == INVALID_HANDLE_VALUE ||
        !rename_open_file(file, replacement.path))
        return false;
    // The rename's own record reaches the disk with the file's.
    ::FlushFileBuffers(file);
    return true;
}

void settle_directory(const char*) {}

}  // namespace system
}  // namespace files
