// SPDX-License-Identifier: MIT
// The console on Linux: termios for the modes, poll for waiting, KDGETLED for Scroll Lock.

#include "platform/console.hpp"

#include <cerrno>
#include <climits>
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
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/held_input.hpp"
#include "platform/io.hpp"
#include "platform/signals_linux.hpp"
#include "platform/telnet.hpp"

namespace console {
namespace {

constexpr int no_key = -1;

// How long the end of a run on a terminal or a socket waits for the far side to take the last
// bytes. A board's pump or a telnet server reads a pseudo-terminal or its end of a socket within
// milliseconds while it runs, but stops at the exit it sees; a caller never notices this much.
constexpr int linger_ms = 200;

// The caller's line. The programs' standard input and output are named here and nowhere else.
constexpr int standard_input = io::standard_input;
constexpr int standard_output = io::standard_output;
// Its two descriptors, which a signal handler reads.
volatile sig_atomic_t line_in = standard_input;
volatile sig_atomic_t line_out = standard_output;
// What the line is, asked once for each line: -1 until asked.
int input_terminal = -1;
int output_file = -1;
// Whether a write found the line gone; nothing is written after that.
bool line_gone = false;
// Whether the line is a socket with telnet on it, who does the telnet work on the way out, and
// what the telnet commands among its bytes have come to so far.
bool line_socket = false;
SocketTelnet socket_telnet = SocketTelnet::board;
telnet::Keys socket_keys;

// The terminal mode found at the first change, to be put back on every path out.
termios found_mode;
// Whether found_mode holds the mode (the line's input is a terminal and was asked once).
bool have_found_mode = false;
// The terminal found_mode belongs to, and whether it is in a mode other than found_mode.
volatile sig_atomic_t mode_terminal = -1;
volatile sig_atomic_t mode_changed = 0;
// Whether exit puts the mode back; registered once, whichever line comes first.
bool restore_at_exit = false;
// Whether the program asked for key mode and has not left it, and with which control keys.
bool in_key_mode = false;
ControlKeys key_mode_control_keys = ControlKeys::stay_signals;

// Written when a signal ends the program, after the mode is back.
std::string_view farewell;

// What makes everything written so far leave before a wait; nothing until the output stream
// says.
void (*flush_output)() = nullptr;
// Set once, before the first temporary file exists; read by the fatal-signal handler.
void (*volatile remove_temporary_files)() = nullptr;

// isatty(3) by the call it makes: one C library function fewer to bind at every start.
bool is_terminal(int descriptor) {
    termios mode;
    return ::tcgetattr(descriptor, &mode) == 0;
}

void flush_pending_output() {
    if (flush_output) flush_output();
}

void restore_found_mode() {
    if (mode_changed) {
        ::tcsetattr(mode_terminal, TCSANOW, &found_mode);
        mode_changed = 0;
    }
}

// Puts the mode back, removes the temporary files and says farewell, without ever waiting on a
// full line. Interrupt and quit come from keys and end the program with a status; the others
// take effect as they would have (SA_RESETHAND), once this returns.
void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    restore_found_mode();
    if (remove_temporary_files) remove_temporary_files();
    if (!farewell.empty()) io::write_without_waiting(line_out, farewell);
    if (signal_number == SIGINT || signal_number == SIGQUIT) ::_exit(128 + signal_number);
    ::raise(signal_number);
    errno = saved_errno;
}

// Saves the mode once for each line and arranges its return at exit.
bool remember_found_mode() {
    if (have_found_mode) return true;
    if (!input_is_terminal() || ::tcgetattr(line_in, &found_mode) != 0) return false;
    mode_terminal = line_in;
    have_found_mode = true;
    if (!restore_at_exit) restore_at_exit = std::atexit(restore_found_mode) == 0;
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
    ::tcsetattr(mode_terminal, TCSANOW, &mode);
}

// Holds the keys that a byte from the socket completes; false when it completes none.
bool hold_socket_keys(char byte) {
    unsigned char keys[2];
    const std::size_t count = socket_keys.take(static_cast<unsigned char>(byte), keys);
    held_input::hold(keys, count);
    return count > 0;
}

// Reads into the held bytes, which must all have been taken: false when the caller is gone. A
// socket is read a byte at a time until a key comes, so that what follows the key stays for
// the board.
bool fill_input(std::size_t read_size) {
    held_input::clear();
    if (line_socket) {
        for (char byte;;) {
            if (io::receive_some(line_in, &byte, 1, io::Receive::waiting) != 1) return false;
            if (hold_socket_keys(byte)) return true;
        }
    }
    char* into = held_input::empty_for_read(read_size);
    const ssize_t count = io::read_some(line_in, into, read_size);
    if (count <= 0) return false;
    held_input::filled(static_cast<std::size_t>(count));
    return true;
}

// key_waiting on a socket. Bytes that are telnet commands end no wait and are taken; a key is
// left in the socket, as a terminal leaves it, for read_key or for the board after the door.
bool socket_key_waiting(int timeout_ms) {
    const std::int64_t deadline = timeout_ms < 0 ? INT64_MAX : monotonic_ms() + timeout_ms;
    for (;;) {
        const std::int64_t left = deadline - monotonic_ms();
        pollfd waiting{line_in, POLLIN, 0};
        const int events = ::poll(&waiting, 1,
                                  timeout_ms < 0 ? -1 : static_cast<int>(left > 0 ? left : 0));
        if (events < 0 && errno == EINTR) continue;
        if (events == 0) return false;
        // The end of the stream, a reset, an error: the caller is gone, and read_key says so.
        if (events < 0 || !(waiting.revents & POLLIN)) return true;
        char byte;
        const ssize_t count = io::receive_some(line_in, &byte, 1, io::Receive::peek);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (count != 1) return true;
        bool iac_key = false;
        if (socket_keys.key_ahead(static_cast<unsigned char>(byte), iac_key)) {
            if (iac_key) held_input::hold(&telnet::iac, 1);
            return true;
        }
        io::receive_some(line_in, &byte, 1, io::Receive::at_once);
    }
}

// The next byte of the line: a held one, or one read now. A key read takes exactly one byte, so
// that whatever follows stays for the board.
int next_byte() {
    if (!held_input::any() && !fill_input(1)) return no_key;
    return held_input::take();
}

}  // namespace

void attach(Handle in, Handle out) {
    flush_pending_output();
    leave_key_mode();
    have_found_mode = false;
    held_input::clear();
    input_terminal = output_file = -1;
    line_gone = false;
    line_socket = false;
    line_in = static_cast<int>(in);
    line_out = static_cast<int>(out);
}

void attach_standard() { attach(standard_input, standard_output); }

SocketTelnet default_socket_telnet() { return SocketTelnet::board; }

bool is_socket(Handle handle) {
    if (handle < 0 || handle > INT_MAX) return false;
    const int socket = static_cast<int>(handle);
    struct stat status;
    int type = 0;
    socklen_t size = sizeof type;
    return ::fstat(socket, &status) == 0 && S_ISSOCK(status.st_mode) &&
           ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

void attach_socket(Handle socket, SocketTelnet telnet) {
    attach(socket, socket);
    line_socket = true;
    socket_telnet = telnet;
    socket_keys = telnet::Keys{};
}

Sent send(const void* bytes, std::size_t size) {
    if (line_gone) return Sent::line_gone;
    const auto send_piece = [](const char* piece, std::size_t count) {
        return line_socket ? io::send_all(line_out, piece, count)
                           : io::write_all(line_out, piece, count);
    };
    const char* const text = static_cast<const char*>(bytes);
    if (line_socket && socket_telnet == SocketTelnet::raw ? telnet::send_doubled(text, size, send_piece)
                                                          : send_piece(text, size))
        return Sent::all;
    if (errno != EPIPE && errno != EIO && errno != ECONNRESET) return Sent::failed;
    line_gone = true;
    return Sent::line_gone;
}

bool output_is_file() {
    if (output_file < 0) {
        struct stat status;
        output_file = ::fstat(line_out, &status) == 0 && S_ISREG(status.st_mode);
    }
    return output_file == 1;
}

bool input_is_terminal() {
    if (input_terminal < 0) input_terminal = is_terminal(line_in);
    return input_terminal == 1;
}

void take_over_signals(std::string_view farewell_text, InheritedIgnore ignored) {
    farewell = farewell_text;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // Past a file-size limit a write must fail and be reported, not kill a program mid-save.
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    // Value-initialised: on Linux a zeroed signal set is the empty one, as sigemptyset makes it.
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND;
    for (int signal_number : signals::fatal) {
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
        sigset_t hang_ups{};
        sigaddset(&hang_ups, SIGHUP);
        sigaddset(&hang_ups, SIGTERM);
        ::sigprocmask(SIG_UNBLOCK, &hang_ups, nullptr);
    }
}

void flush_before_waits(void (*flush)()) { flush_output = flush; }

void remove_on_fatal_signals(void (*remove)()) { remove_temporary_files = remove; }

void linger_for_reader() {
    // Only a terminal or a socket has a reader on its far side that the exit could outrun; a
    // pipe or a file keeps its bytes for the reader after the writer is gone.
    if (!line_socket && !is_terminal(line_out)) return;
    // An event on a descriptor polled for nothing but the far side's end is the line going: a
    // hang-up, an error, or on a socket the caller's end of the stream.
    pollfd line{line_out, static_cast<short>(line_socket ? POLLRDHUP : 0), 0};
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
    if (held_input::any()) return true;
    flush_pending_output();
    if (line_socket) return socket_key_waiting(timeout_ms);
    pollfd waiting{line_in, POLLIN, 0};
    // Any event ends the wait: a key, end of file, an error, a hang-up, or a closed descriptor.
    int events;
    do events = ::poll(&waiting, 1, timeout_ms < 0 ? -1 : timeout_ms);
    while (events < 0 && errno == EINTR);
    return events != 0;
}

int read_key() {
    flush_pending_output();
    return next_byte();
}

void unread_key(int key) {
    if (key >= 0) held_input::unread(key);
}

TypedLines::TypedLines() {
    flush_pending_output();
    switch_mode(Wait::line);
}

TypedLines::~TypedLines() {
    if (in_key_mode)
        switch_mode(Wait::key);
    else
        restore_found_mode();
}

std::size_t TypedLines::read(char* into, std::size_t size) {
    if (size == 0 || (!held_input::any() && !fill_input(size))) return 0;
    return held_input::take_line(into, size);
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
