// SPDX-License-Identifier: MIT
// The caller's line on Linux: descriptors, poll for waiting, termios for the modes. A signal
// handler that returns makes a slow call fail with EINTR; each is retried here.

#include "platform/line_system.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.hpp"

namespace line_system {
namespace {

// The line's output, which a signal handler writes to.
volatile sig_atomic_t farewell_out = STDOUT_FILENO;

// The terminal mode found at the first change, to be put back on every path out.
termios found_mode;
// Whether found_mode holds the mode of the line's terminal.
bool have_found_mode = false;
// The terminal found_mode belongs to, and whether it is in a mode other than found_mode.
volatile sig_atomic_t mode_terminal = -1;
volatile sig_atomic_t mode_changed = 0;
// Whether exit puts the mode back; registered once, whichever line comes first.
bool restore_at_exit = false;

int descriptor(const End& end) { return static_cast<int>(end.handle); }

// fstat first, then tcgetattr for a character device only: as few calls as a start can make.
Kind kind_of(int file) {
    struct stat status;
    if (::fstat(file, &status) != 0) return Kind::other;
    if (S_ISREG(status.st_mode)) return Kind::file;
    if (S_ISSOCK(status.st_mode)) return Kind::socket;
    if (S_ISFIFO(status.st_mode)) return Kind::pipe;
    termios mode;
    return S_ISCHR(status.st_mode) && ::tcgetattr(file, &mode) == 0 ? Kind::terminal : Kind::other;
}

void restore_found_mode() {
    if (mode_changed) {
        ::tcsetattr(mode_terminal, TCSANOW, &found_mode);
        mode_changed = 0;
    }
}

// A terminal whose flags a write has made non-blocking for itself, and the flags to put back:
// a signal that ends the program in between must not leave the operator's terminal so.
volatile sig_atomic_t borrowed_terminal = -1;
volatile sig_atomic_t borrowed_flags = 0;

void give_back_flags() {
    const int terminal = borrowed_terminal;
    if (terminal < 0) return;
    ::fcntl(terminal, F_SETFL, static_cast<int>(borrowed_flags));
    borrowed_terminal = -1;
}

// One write that never waits. A socket is told so on the call itself. A pipe's write of at most
// PIPE_BUF bytes blocks only when no page of it is free, which is what poll's POLLOUT says is
// not so. A terminal's flags are shared with whoever else holds it, so non-blocking mode lasts
// only for this one write.
ssize_t put_at_once(const End& out, const char* bytes, std::size_t size) {
    const int file = descriptor(out);
    if (out.kind == Kind::socket) return ::send(file, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (out.kind != Kind::terminal && out.kind != Kind::pipe) return ::write(file, bytes, size);
    pollfd writable{file, POLLOUT, 0};
    if (::poll(&writable, 1, 0) == 0) {
        errno = EAGAIN;
        return -1;
    }
    if (out.kind == Kind::pipe) return ::write(file, bytes, size < PIPE_BUF ? size : PIPE_BUF);
    const int flags = ::fcntl(file, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) {
        borrowed_flags = flags;
        borrowed_terminal = file;
        ::fcntl(file, F_SETFL, flags | O_NONBLOCK);
    }
    const ssize_t written = ::write(file, bytes, size);
    const int saved_errno = errno;
    give_back_flags();
    errno = saved_errno;
    return written;
}

// Polls for events, retried after a signal for what is left of the wait.
int poll_for(int file, short events, int wait_ms) {
    const std::int64_t deadline = monotonic_clock::now_ms() + wait_ms;
    for (;;) {
        pollfd waiting{file, events, 0};
        const int ready = ::poll(&waiting, 1, wait_ms);
        if (ready >= 0 || errno != EINTR) return ready;
        if (wait_ms > 0) {
            const std::int64_t left = deadline - monotonic_clock::now_ms();
            wait_ms = static_cast<int>(std::max<std::int64_t>(0, left));
        }
    }
}

}  // namespace

console::Handle standard_handle(bool output) { return output ? STDOUT_FILENO : STDIN_FILENO; }

End open_end(console::Handle handle, bool as_socket) {
    if (handle < 0 || handle > INT_MAX) return End{handle, Kind::other};
    return End{handle, as_socket ? Kind::socket : kind_of(static_cast<int>(handle))};
}

void close_end(const End&) {}

void attached(const End&, const End& out) { farewell_out = descriptor(out); }

// A terminal here is the caller's or the operator's emulator: what it does with a sequence is
// its own affair, and the caller file says whether it has ANSI.
bool shows_ansi(const End&) { return true; }

Ready wait_readable(const End& in, int wait_ms) {
    // Any event ends the wait: bytes, the end, an error, a hang-up, or a closed descriptor.
    return poll_for(descriptor(in), POLLIN, wait_ms) == 0 ? Ready::nothing : Ready::something;
}

std::ptrdiff_t read(const End& in, char* into, std::size_t size, Read how) {
    if (how == Read::key) size = 1;
    for (;;) {
        const ssize_t count = ::read(descriptor(in), into, size);
        if (count >= 0) return count;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // A board may hand over a non-blocking descriptor: wait until something comes.
        poll_for(descriptor(in), POLLIN, -1);
    }
}

std::ptrdiff_t peek(const End& socket, char* into, std::size_t size) {
    for (;;) {
        const ssize_t count = ::recv(descriptor(socket), into, size, MSG_PEEK | MSG_DONTWAIT);
        if (count >= 0) return count;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return nothing_yet;
        if (errno != EINTR) return -1;
    }
}

void take(const End& socket, std::size_t size) {
    char block[512];
    while (size > 0) {
        const ssize_t count = ::recv(descriptor(socket), block,
                                     size < sizeof block ? size : sizeof block, MSG_DONTWAIT);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        size -= static_cast<std::size_t>(count);
    }
}

Wrote write(const End& out, const char* bytes, std::size_t size, int wait_ms,
            std::size_t& written) {
    written = 0;
    for (;;) {
        const ssize_t count = put_at_once(out, bytes, size);
        if (count > 0) {
            written = static_cast<std::size_t>(count);
            return Wrote::some;
        }
        if (count == 0) return Wrote::failed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (poll_for(descriptor(out), POLLOUT, wait_ms) == 0) return Wrote::out_of_time;
            continue;
        }
        return errno == EPIPE || errno == EIO || errno == ECONNRESET ? Wrote::gone
                                                                      : Wrote::failed;
    }
}

// Switches to found_mode changed as the mode needs it, saving found_mode once for each line.
// TCSANOW, never TCSAFLUSH: a key already typed must stay waiting.
void set_mode(const End& in, Mode wanted) {
    if (in.kind != Kind::terminal) return;
    if (!have_found_mode) {
        if (::tcgetattr(descriptor(in), &found_mode) != 0) return;
        mode_terminal = descriptor(in);
        have_found_mode = true;
        if (!restore_at_exit) restore_at_exit = std::atexit(restore_found_mode) == 0;
    }
    termios mode = found_mode;
    if (wanted == Mode::line) {
        mode.c_lflag |= ICANON | ECHO;
    } else {
        mode.c_lflag &= ~(ICANON | ECHO);
        if (wanted == Mode::key_every_key) {
            mode.c_lflag &= ~(ISIG | IEXTEN);
            mode.c_iflag &= ~IXON;
        }
    }
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    mode_changed = 1;
    ::tcsetattr(mode_terminal, TCSANOW, &mode);
}

void restore_mode(bool forget) {
    restore_found_mode();
    if (forget) have_found_mode = false;
}

void restore_all() {
    give_back_flags();
    restore_found_mode();
}

void say_at_once(std::string_view text) {
    const int file = farewell_out;
    const int flags = ::fcntl(file, F_GETFL);
    if (flags < 0) return;
    if (!(flags & O_NONBLOCK)) ::fcntl(file, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] const ssize_t written = ::write(file, text.data(), text.size());
    if (!(flags & O_NONBLOCK)) ::fcntl(file, F_SETFL, flags);
}

void shut_down_sending(const End& socket) { ::shutdown(descriptor(socket), SHUT_WR); }

void wait_for_far_end(const End& out, int wait_ms) {
    // An event on a descriptor polled for nothing but the far side's end is the line going: a
    // hang-up, an error, or on a socket the caller's end of the stream.
    const short events = static_cast<short>(out.kind == Kind::socket ? POLLRDHUP : 0);
    if (wait_ms > 0) poll_for(descriptor(out), events, wait_ms);
}

// poll with nothing to wait for rests as long as it is told.
void pause(int wait_ms) { ::poll(nullptr, 0, wait_ms); }

}  // namespace line_system
