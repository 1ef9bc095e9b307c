// SPDX-License-Identifier: MIT
// Preloaded into a program under test (LD_PRELOAD): a system without unnamed files, whose
// fsync is slow. open and openat refuse O_TMPFILE with EOPNOTSUPP, as a file system without it
// does, so a replacement takes its named temporary file; fsync sleeps first, so that a test can
// send a signal while that name exists, unless VELMORA_SHIM_FSYNC=at-once.

// It defines open and open64 (openat, openat64) itself, so on a 32-bit system the headers must
// not rename the one to the other, as the build's large-file setting makes them do (and the
// 64-bit time_t needs that setting).
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr long fsync_delay_ns = 300'000'000;

bool wants_unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

// The mode argument, which follows only when the open may create a file.
mode_t mode_argument(int flags, va_list arguments) {
    if ((flags & O_CREAT) || wants_unnamed(flags)) return static_cast<mode_t>(va_arg(arguments, int));
    return 0;
}

int open_at(int directory, const char* path, int flags, mode_t mode) {
    if (wants_unnamed(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, directory, path, flags, mode));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_at(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_at(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_at(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_at(directory, path, flags, mode);
}

int fsync(int file) {
    // A signal cuts the sleep short, as it would a real slow disk's wait.
    const char* const speed = std::getenv("VELMORA_SHIM_FSYNC");
    const timespec delay{0, fsync_delay_ns};
    if (!speed || std::strcmp(speed, "at-once") != 0) ::nanosleep(&delay, nullptr);
    return static_cast<int>(::syscall(SYS_fsync, file));
}

}  // extern "C"
