// The console on Linux: termios for the modes, poll for waiting, KDGETLED for Scroll Lock.

#include "platform/console.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "common/scan.hpp"
#include "platform/io.hpp"
#include "platform/temporary_files.hpp"

namespace console {
namespace {

constexpr int no_key = -1;

// How long the end of a run on a terminal waits for the far side to take the last bytes. A board's
// pump or a telnet server reads a pseudo-terminal within milliseconds while it runs, but stops at
// the exit it sees; a caller never notices this much.
constexpr int linger_ms = 200;

// The terminal mode found at the first change, to be put back on every path out.
termios found_mode;
// Whether found_mode holds the mode (standard input is a terminal and was asked once).
bool have_found_mode = false;
// Whether the terminal is in a mode other than found_mode.
volatile sig_atomic_t mode_changed = 0;
// Whether the program asked for key mode and has not left it, and with which control keys.
bool in_key_mode = false;
ControlKeys key_mode_control_keys = ControlKeys::stay_signals;

// Bytes read from standard input and not taken yet: what a typed line held after the number's
// line, and keys handed back. read_key serves them first, in order.
char input[512];
std::size_t input_at = 0;
std::size_t input_size = 0;

// Written when a signal ends the program, after the mode is back.
std::string_view farewell;

// What makes everything written so far leave before a wait; nothing until the output stream
// says.
void (*flush_output)() = nullptr;

void flush_pending_output() {
    if (flush_output) flush_output();
}

// The signals that end the program; the terminal mode is put back before they take effect.
constexpr int fatal_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

void restore_found_mode() {
    if (mode_changed) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &found_mode);
        mode_changed = 0;
    }
}

// Puts the mode back, removes the temporary files and says farewell, without ever waiting on a
// full line. Interrupt and quit come from keys and end the program with a status; the others
// take effect as they would have (SA_RESETHAND), once this returns.
void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    restore_found_mode();
    temporary_files::remove_all();
    if (!farewell.empty()) io::write_without_waiting(STDOUT_FILENO, farewell);
    if (signal_number == SIGINT || signal_number == SIGQUIT) ::_exit(128 + signal_number);
    ::raise(signal_number);
    errno = saved_errno;
}

// Asked once: the answer does not change while the program runs.
int input_terminal = -1;

bool input_is_terminal() {
    if (input_terminal < 0) input_terminal = ::isatty(STDIN_FILENO) == 1;
    return input_terminal == 1;
}

// Saves the mode once and arranges its return at exit.
bool remember_found_mode() {
    if (have_found_mode) return true;
    if (!input_is_terminal() || ::tcgetattr(STDIN_FILENO, &found_mode) != 0) return false;
    have_found_mode = true;
    std::atexit(restore_found_mode);
    return true;
}

// Switches to found_mode changed as the wait needs it. TCSANOW, never TCSAFLUSH: a key already
// typed must stay waiting.
enum class Wait { key, line };

void switch_mode(Wait wait) {
    if (!remember_found_mode()) return;
    termios mode = found_mode;
    if (wait == Wait::line) {
        mode.c_lflag |= ICANON | ECHO;
    } else {
        mode.c_lflag &= ~(ICANON | ECHO);
        if (key_mode_control_keys == ControlKeys::are_keys) {
            mode.c_lflag &= ~(ISIG | IEXTEN);
            mode.c_iflag &= ~IXON;
        }
    }
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    mode_changed = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

ssize_t read_input(char* into, std::size_t size) { return io::read_some(STDIN_FILENO, into, size); }

bool input_held() { return input_at < input_size; }

// The next byte of standard input: a held one, or one read now. A key read takes exactly one
// byte, so that whatever follows stays for the board; a typed line is read whole.
int next_byte(std::size_t read_size) {
    if (!input_held()) {
        input_at = input_size = 0;
        const ssize_t count = read_input(input, read_size);
        if (count <= 0) return no_key;
        input_size = static_cast<std::size_t>(count);
    }
    return static_cast<unsigned char>(input[input_at++]);
}

// Standard input as a byte source for scan_decimal. unget follows a get that gave a byte, so
// that byte is still in input.
struct NumberBytes {
    std::size_t read_size;
    int get() { return next_byte(read_size); }
    void unget(int) { --input_at; }
};

// Drops the rest of the number's line, up to its line end; what follows the line end stays held.
// A line longer than the buffer is read on; a line ended without a line end (end of file) is not.
void discard_rest_of_line() {
    for (;;) {
        const bool filled = input_size == sizeof input;
        while (input_held())
            if (input[input_at++] == '\n') return;
        if (!filled || next_byte(sizeof input) == no_key) return;
        --input_at;
    }
}

}  // namespace

void take_over_signals(std::string_view farewell_text, InheritedIgnore ignored) {
    farewell = farewell_text;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // Past a file-size limit a write must fail and be reported, not kill a program mid-save.
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : fatal_signals) {
        const bool hang_up = signal_number == SIGHUP || signal_number == SIGTERM;
        struct sigaction previous;
        // A signal the parent told us to ignore stays ignored, but for a door's hang-up.
        if (::sigaction(signal_number, nullptr, &previous) == 0 &&
            previous.sa_handler == SIG_IGN &&
            !(hang_up && ignored == InheritedIgnore::hang_up_anyway))
            continue;
        ::sigaction(signal_number, &action, nullptr);
    }
    // A signal held back by the parent would never arrive: a hang-up must.
    if (ignored == InheritedIgnore::hang_up_anyway) {
        sigset_t hang_ups;
        sigemptyset(&hang_ups);
        sigaddset(&hang_ups, SIGHUP);
        sigaddset(&hang_ups, SIGTERM);
        ::sigprocmask(SIG_UNBLOCK, &hang_ups, nullptr);
    }
}

void flush_before_waits(void (*flush)()) { flush_output = flush; }

void linger_for_reader() {
    // Only a terminal has a reader on its far side that the exit could outrun; a pipe or a
    // socket keeps its bytes for the reader after the writer is gone.
    if (::isatty(STDOUT_FILENO) != 1) return;
    // Any event on a descriptor polled for none is the line going: a hang-up or an error.
    pollfd line{STDOUT_FILENO, 0, 0};
    const std::int64_t deadline = monotonic_ms() + linger_ms;
    for (std::int64_t left = linger_ms; left > 0; left = deadline - monotonic_ms()) {
        const int events = ::poll(&line, 1, static_cast<int>(left));
        if (events > 0 || (events < 0 && errno != EINTR)) return;
    }
}

void enter_key_mode(ControlKeys control_keys) {
    flush_pending_output();
    in_key_mode = true;
    key_mode_control_keys = control_keys;
    switch_mode(Wait::key);
}

void leave_key_mode() {
    in_key_mode = false;
    restore_found_mode();
}

bool key_waiting(int timeout_ms) {
    if (input_held()) return true;
    flush_pending_output();
    pollfd waiting{STDIN_FILENO, POLLIN, 0};
    // Any event ends the wait: a key, end of file, an error, a hang-up, or a closed descriptor.
    int events;
    do events = ::poll(&waiting, 1, timeout_ms < 0 ? -1 : timeout_ms);
    while (events < 0 && errno == EINTR);
    return events != 0;
}

int read_key() {
    flush_pending_output();
    return next_byte(1);
}

void unread_key(int key) {
    if (key < 0) return;
    if (input_at == 0) {
        // Room at the front; the last held byte gives way if the buffer is full.
        const std::size_t kept = input_size < sizeof input ? input_size : sizeof input - 1;
        std::memmove(input + 1, input, kept);
        input_size = kept + 1;
        input_at = 1;
    }
    input[--input_at] = static_cast<char>(key);
}

bool read_number(std::int16_t& value) {
    flush_pending_output();
    if (!input_is_terminal()) {
        // Byte by byte, so that the byte after the number is where read_key looks next.
        NumberBytes bytes{1};
        return scan::scan_decimal(bytes, value);
    }
    switch_mode(Wait::line);
    NumberBytes lines{sizeof input};
    const bool converted = scan::scan_decimal(lines, value);
    discard_rest_of_line();
    if (in_key_mode)
        switch_mode(Wait::key);
    else
        restore_found_mode();
    return converted;
}

std::int64_t monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

bool locale_is_utf8() {
    if (!::setlocale(LC_CTYPE, "")) return false;
    return std::string_view(::nl_langinfo(CODESET)) == "UTF-8";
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
