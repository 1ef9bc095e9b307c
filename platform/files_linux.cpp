// Files on Linux: a FIFO opened for reading blocks until a writer comes, unless O_NONBLOCK;
// so open without blocking, look at what it is, and only then read.

#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

int open_regular(const char* path) {
    const int file = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A Unix-domain socket cannot be opened at all (ENXIO), but it is there and not a file.
    if (file < 0) return errno == ENXIO ? not_regular : -1;
    struct stat status;
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular || ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(file);
        return regular ? -1 : not_regular;
    }
    return file;
}

}  // namespace files
