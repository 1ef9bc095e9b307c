// SPDX-License-Identifier: MIT
#include "platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace process {

std::uint32_t id() { return static_cast<std::uint32_t>(::getpid()); }

// One that runs under another user cannot be signalled (EPERM), but runs all the same.
bool runs(std::uint32_t process) {
    const int saved = errno;
    const bool running = ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
    errno = saved;
    return running;
}

}  // namespace process
