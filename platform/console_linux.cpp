// The console on Linux: termios for the modes, poll for waiting, KDGETLED for Scroll Lock.

#include "platform/console.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "common/output.hpp"
#include "common/scan.hpp"

namespace console {
namespace {

constexpr int no_key = -1;

// The terminal mode found at the first change, to be put back on every path out.
termios found_mode;
// Whether found_mode holds the mode (standard input is a terminal and was asked once).
bool have_found_mode = false;
// Whether the terminal is in a mode other than found_mode.
volatile sig_atomic_t mode_changed = 0;
// Whether the program asked for key mode and has not left it.
bool in_key_mode = false;
// A key code handed back by unread_key, or no_key.
int held_key = no_key;

// The signals that end the program; the terminal mode is put back before they take effect.
constexpr int fatal_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

void restore_found_mode() {
    if (mode_changed) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &found_mode);
        mode_changed = 0;
    }
}

// Puts the mode back, then lets the signal end the program as it would have (SA_RESETHAND).
void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    restore_found_mode();
    ::raise(signal_number);
    errno = saved_errno;
}

bool input_is_terminal() {
    static const bool terminal = ::isatty(STDIN_FILENO) == 1;
    return terminal;
}

// Saves the mode once and arranges its return on every path out.
bool remember_found_mode() {
    if (have_found_mode) return true;
    if (!input_is_terminal() || ::tcgetattr(STDIN_FILENO, &found_mode) != 0) return false;
    have_found_mode = true;
    std::atexit(restore_found_mode);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : fatal_signals) {
        struct sigaction previous;
        // A signal the parent told us to ignore stays ignored.
        if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal_number, &action, nullptr);
    }
    return true;
}

// Switches to found_mode with the given local flags set or cleared. TCSANOW, never TCSAFLUSH:
// a key already typed must stay waiting.
void switch_mode(tcflag_t set_flags, tcflag_t clear_flags) {
    if (!remember_found_mode()) return;
    termios mode = found_mode;
    mode.c_lflag = (mode.c_lflag | set_flags) & ~clear_flags;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    mode_changed = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

ssize_t read_input(char* into, std::size_t size) {
    ssize_t count;
    do count = ::read(STDIN_FILENO, into, size);
    while (count < 0 && errno == EINTR);
    return count;
}

// Keys as a byte source for scan_decimal.
struct KeyBytes {
    int get() { return read_key(); }
    void unget(int key) { unread_key(key); }
};

// One typed line at a time as a byte source; what scanning leaves of the last line is dropped.
class TypedLines {
public:
    int get() {
        if (at_ == size_ && !read_line()) return no_key;
        return static_cast<unsigned char>(line_[at_++]);
    }
    void unget(int) { --at_; }

    // Drops the rest of the line the number was on, reading on when it was longer than line_.
    void discard_rest() {
        while (size_ == sizeof line_ && line_[size_ - 1] != '\n' && read_line()) {
        }
        at_ = size_;
    }

private:
    bool read_line() {
        const ssize_t count = read_input(line_, sizeof line_);
        if (count <= 0) return false;
        size_ = static_cast<std::size_t>(count);
        at_ = 0;
        return true;
    }

    char line_[256];
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

}  // namespace

void enter_key_mode() {
    output::flush();
    in_key_mode = true;
    switch_mode(0, ICANON | ECHO);
}

void leave_key_mode() {
    in_key_mode = false;
    restore_found_mode();
}

bool key_waiting(int timeout_ms) {
    if (held_key != no_key) return true;
    output::flush();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // Any event ends the wait: a key, end of file, an error, a hang-up, or a closed descriptor.
    return ::poll(&input, 1, timeout_ms) > 0;
}

int read_key() {
    if (held_key != no_key) return std::exchange(held_key, no_key);
    output::flush();
    char key;
    return read_input(&key, 1) == 1 ? static_cast<unsigned char>(key) : no_key;
}

void unread_key(int key) { held_key = key; }

bool read_number(std::int16_t& value) {
    output::flush();
    if (!input_is_terminal()) {
        KeyBytes keys;
        return scan::scan_decimal(keys, value);
    }
    switch_mode(ICANON | ECHO, 0);
    TypedLines lines;
    const bool converted = scan::scan_decimal(lines, value);
    lines.discard_rest();
    if (in_key_mode)
        switch_mode(0, ICANON | ECHO);
    else
        restore_found_mode();
    return converted;
}

bool scroll_lock_on() {
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal < 0) return false;
    char lights = 0;
    // Only a Linux virtual console answers; every other terminal has no lights to tell.
    const bool on = ::ioctl(terminal, KDGETLED, &lights) == 0 && (lights & LED_SCR) != 0;
    ::close(terminal);
    return on;
}

}  // namespace console
