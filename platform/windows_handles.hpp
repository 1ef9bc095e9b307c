// SPDX-License-Identifier: MIT
#pragma once
// What the Windows platform files share: the handle behind a C runtime descriptor, and errno
// from the system's last error, so that callers see the same failures as on Linux. Included only
// by the *_windows.cpp files.

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace windows_handles {

// The system handle of a descriptor; INVALID_HANDLE_VALUE (errno EBADF) when there is none.
inline HANDLE of(int descriptor) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        errno = EBADF;
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// The errno that says what a system error code says.
inline int errno_for(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SUPPORTED:
        return ENOSYS;
    default:
        return EIO;
    }
}

// Sets errno from GetLastError and gives `result`, for one-line failure returns.
template <typename Result>
Result fail_with_last_error(Result result) {
    errno = errno_for(::GetLastError());
    return result;
}

}  // namespace windows_handles
