// SPDX-License-Identifier: MIT
#pragma once
// A terminal mode unlike a fresh pseudo-terminal's, set in the child just before our program
// starts and recorded in memory shared with the test, so that a check that the program gave the
// mode back cannot pass by luck.

#include <string>
#include <termios.h>

namespace support {

class StartingMode {
public:
    StartingMode();
    ~StartingMode();
    StartingMode(const StartingMode&) = delete;
    StartingMode& operator=(const StartingMode&) = delete;

    // For Launch::in_child, or called from an in_child hook: sets the mode on standard input
    // and records it.
    void set_in_child() const;

    // What differs between the recorded mode and the mode of terminal now; empty when nothing.
    std::string differences(int terminal) const;

private:
    termios* recorded_;
};

}  // namespace support
