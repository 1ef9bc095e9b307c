// SPDX-License-Identifier: MIT
#include "tests/support/starting_mode.hpp"

#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace support {

StartingMode::StartingMode() {
    void* shared = ::mmap(nullptr, sizeof(termios), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) throw std::runtime_error("mmap failed");
    recorded_ = static_cast<termios*>(shared);
    std::memset(recorded_, 0, sizeof(termios));
}

StartingMode::~StartingMode() { ::munmap(recorded_, sizeof(termios)); }

void StartingMode::set_in_child() const {
    termios mode;
    ::tcgetattr(STDIN_FILENO, &mode);
    mode.c_lflag &= ~(ECHOCTL | ECHOKE);
    mode.c_iflag |= IXANY;
    mode.c_cc[VMIN] = 3;
    mode.c_cc[VTIME] = 7;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    ::tcgetattr(STDIN_FILENO, recorded_);
}

std::string StartingMode::differences(int terminal) const {
    termios now;
    if (::tcgetattr(terminal, &now) != 0) return "the terminal's mode cannot be read";
    std::string found;
    auto compare = [&found](const char* name, unsigned long started, unsigned long later) {
        if (started != later)
            found += std::string(name) + " was " + std::to_string(started) + ", is " +
                     std::to_string(later) + "; ";
    };
    compare("c_iflag", recorded_->c_iflag, now.c_iflag);
    compare("c_oflag", recorded_->c_oflag, now.c_oflag);
    compare("c_cflag", recorded_->c_cflag, now.c_cflag);
    compare("c_lflag", recorded_->c_lflag, now.c_lflag);
    for (std::size_t index = 0; index < NCCS; ++index)
        compare(("c_cc[" + std::to_string(index) + "]").c_str(), recorded_->c_cc[index],
                now.c_cc[index]);
    return found;
}

}  // namespace support
