// SPDX-License-Identifier: MIT
#pragma once
// The console's line on descriptors of a test's own, in the test's own process, for as long as
// the value lives; then the line is standard input and output again, with nothing of this one
// left in the console (held keys, a terminal mode, a line found gone). A read that never ends
// ends the test program after 30 s (SIGALRM), so that a hang fails the test within a bound.

#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace support {

class AttachedLine {
public:
    // What the line is.
    enum class Kind {
        pipes,     // keys from one pipe, bytes into another
        terminal,  // both ends the slave of a fresh pseudo-terminal, read through its master
        socket,    // both ends one end of a stream socket pair, the board's telnet work done
    };
    explicit AttachedLine(Kind kind = Kind::pipes);
    // Both ends one end of a stream socket pair with telnet on it; the test has the other.
    explicit AttachedLine(console::SocketTelnet telnet);
    // Keys from a pipe, bytes into output (a file, say), which stays the test's.
    explicit AttachedLine(int output);
    ~AttachedLine();
    AttachedLine(const AttachedLine&) = delete;
    AttachedLine& operator=(const AttachedLine&) = delete;

    // Keys for the program: bytes written to the far end of its input.
    void type(std::string_view keys);
    // The end of the keys: the caller is gone.
    void end_keys();
    // What reached the far end of the output pipe or socket so far (the output stream flushed
    // first), without waiting for more; nothing on a terminal or another's output.
    std::string written();
    // The pseudo-terminal's slave, for its mode; -1 on pipes.
    int terminal() const { return kind_ == Kind::terminal ? in_ : -1; }
    // The console's end of the socket; -1 elsewhere.
    int socket() const { return socket_ ? in_ : -1; }

private:
    Kind kind_;
    bool socket_ = false;
    int in_ = -1, out_ = -1;          // the line, as the console has it
    int keys_ = -1, bytes_ = -1;      // the test's far ends; -1 once closed or not ours
};

}  // namespace support
