// SPDX-License-Identifier: MIT
// The console on Windows: the console's own input modes and input records for keys, ANSI
// sequences and code page 437 on its screen, console control events for the signals that end a
// program, and Winsock for a caller's socket, as Windows boards hand a DOOR32.SYS door the
// caller's telnet connection.

#include "platform/console.hpp"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/held_input.hpp"
#include "platform/telnet.hpp"

namespace console {
namespace {

constexpr int no_key = -1;

// What one end of the line is; each kind is read, waited on and written in its own way.
enum class Kind {
    console,  // the Windows console: input records for keys, its screen for bytes
    pipe,     // an anonymous or named pipe
    socket,   // a TCP connection, the door's own copy of the board's socket
    other,    // a file or a device: always ready, read and written as it comes
};

// The caller's line.
HANDLE line_in = INVALID_HANDLE_VALUE;
HANDLE line_out = INVALID_HANDLE_VALUE;
Kind in_kind = Kind::other;
Kind out_kind = Kind::other;
// The door's own copy of a socket line (in and out alike), or INVALID_SOCKET.
SOCKET line_socket = INVALID_SOCKET;
// Whether the socket has telnet on it (attach_socket), who does the telnet work on the way out,
// and what the telnet commands among its bytes have come to so far.
bool socket_has_telnet = false;
SocketTelnet socket_telnet = SocketTelnet::raw;
telnet::Keys socket_keys;
// Whether a write found the line gone, and whether a read did; nothing is written, and no key
// read, after that.
bool line_gone = false;
bool input_gone = false;

// The console input mode found at the first change, to be put back on every path out.
HANDLE mode_console = INVALID_HANDLE_VALUE;
DWORD found_mode = 0;
volatile LONG mode_changed = 0;
bool restore_at_exit = false;
bool in_key_mode = false;
ControlKeys key_mode_control_keys = ControlKeys::stay_signals;

// The console screen's code page and mode as found, put back at exit: the operator's console
// goes on after the program.
HANDLE screen_console = INVALID_HANDLE_VALUE;
UINT found_output_code_page = 0;
DWORD found_screen_mode = 0;
volatile LONG screen_changed = 0;

// Whether the console's screen obeys ANSI sequences: one before Windows 10 refuses
// ENABLE_VIRTUAL_TERMINAL_PROCESSING, and one that takes the mode may still only store them
// (wine's), showing each as text. Such a console gets one line that says so instead of the
// program's screen, whose bytes are dropped; keys work as ever.
bool screen_takes_ansi = true;
bool no_ansi_told = false;
constexpr std::string_view no_ansi_line =
    "No ANSI on this console: Windows 10 or later, or Windows Terminal, is needed.\r\n";

// Written when a console control event ends the program, after the modes are back.
std::string_view farewell;

void (*flush_output)() = nullptr;
// Set once, before the first temporary file exists; read by the fatal-signal handler.
void (*volatile remove_temporary_files)() = nullptr;

void flush_pending_output() {
    if (flush_output) flush_output();
}

void restore_found_mode() {
    if (::InterlockedExchange(&mode_changed, 0)) ::SetConsoleMode(mode_console, found_mode);
}

void restore_screen() {
    if (!::InterlockedExchange(&screen_changed, 0)) return;
    ::SetConsoleMode(screen_console, found_screen_mode);
    ::SetConsoleOutputCP(found_output_code_page);
}

void restore_everything() {
    restore_found_mode();
    restore_screen();
}

bool winsock_started() {
    static int started = -1;
    if (started < 0) {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return started == 1;
}

// The door's own copy of a socket it inherited, or INVALID_SOCKET when handle is no socket.
// Under wine a send or recv on the inherited value fails (WSAENOTSOCK) until the process has a
// copy made for it; on Windows the copy is as good as the original.
SOCKET own_socket_copy(HANDLE handle) {
    if (!winsock_started()) return INVALID_SOCKET;
    WSAPROTOCOL_INFOA information;
    if (::WSADuplicateSocketA(reinterpret_cast<SOCKET>(handle), ::GetCurrentProcessId(),
                              &information) != 0)
        return INVALID_SOCKET;
    return ::WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &information,
                        0, 0);
}

Kind kind_of(HANDLE handle) {
    DWORD mode;
    if (::GetConsoleMode(handle, &mode)) return Kind::console;
    if (::GetFileType(handle) != FILE_TYPE_PIPE) return Kind::other;
    // A socket's handle reads as a pipe, but no pipe information comes with it.
    DWORD flags;
    return ::GetNamedPipeInfo(handle, &flags, nullptr, nullptr, nullptr) ? Kind::pipe
                                                                          : Kind::socket;
}

// Whether the screen, in its ANSI mode, obeys a sequence: an attribute reset, which leaves the
// cursor where it was. A screen that prints it instead has its four cells wiped again.
bool obeys_ansi(HANDLE screen) {
    constexpr char probe[] = "\x1b[0m";
    CONSOLE_SCREEN_BUFFER_INFO before, after;
    DWORD count = 0;
    if (!::GetConsoleScreenBufferInfo(screen, &before) ||
        !::WriteFile(screen, probe, sizeof probe - 1, &count, nullptr) ||
        !::GetConsoleScreenBufferInfo(screen, &after))
        return true;  // nothing to tell by: the mode's word stands
    const COORD at = before.dwCursorPosition;
    if (after.dwCursorPosition.X == at.X && after.dwCursorPosition.Y == at.Y) return true;
    ::FillConsoleOutputCharacterA(screen, ' ', sizeof probe - 1, at, &count);
    ::SetConsoleCursorPosition(screen, at);
    return false;
}

// ANSI sequences and the CP437 glyphs on the console's screen, for as long as the program runs.
void prepare_screen(HANDLE screen) {
    if (screen_changed) return;
    DWORD mode;
    if (!::GetConsoleMode(screen, &mode)) return;
    screen_console = screen;
    found_screen_mode = mode;
    found_output_code_page = ::GetConsoleOutputCP();
    const DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    DWORD taken = 0;
    screen_takes_ansi = ::SetConsoleMode(screen, wanted) && ::GetConsoleMode(screen, &taken) &&
                        (taken & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 && obeys_ansi(screen);
    ::SetConsoleOutputCP(437);
    screen_changed = 1;
    if (!restore_at_exit) restore_at_exit = std::atexit(restore_everything) == 0;
}

// Switches the console input to found_mode changed as the wait needs it.
enum class Wait { key, line };

void switch_mode(Wait wait) {
    if (in_kind != Kind::console) return;
    if (mode_console != line_in) {
        if (!::GetConsoleMode(line_in, &found_mode)) return;
        mode_console = line_in;
        if (!restore_at_exit) restore_at_exit = std::atexit(restore_everything) == 0;
    }
    DWORD mode = found_mode | ENABLE_PROCESSED_INPUT;
    if (wait == Wait::line) {
        mode |= ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    } else {
        mode &= ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
        // Ctrl-C is a key like any other: no control event comes of it.
        if (key_mode_control_keys == ControlKeys::are_keys) mode &= ~ENABLE_PROCESSED_INPUT;
    }
    mode_changed = 1;
    ::SetConsoleMode(line_in, mode);
}

// The character of a key press in a console input record, or no_key for every other record
// (releases, Shift alone, the mouse, focus and size changes).
int key_of(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return no_key;
    const char code = record.Event.KeyEvent.uChar.AsciiChar;
    return code == 0 ? no_key : static_cast<unsigned char>(code);
}

// Takes the console's pending input records until one is a key, which stays; true then.
bool console_key_pending() {
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!::PeekConsoleInputA(line_in, &record, 1, &count) || count == 0) return false;
        if (key_of(record) != no_key) return true;
        ::ReadConsoleInputA(line_in, &record, 1, &count);
    }
}

// Reads the next key from the console, blocking: every repeat of a held-down key counts.
bool read_console_key() {
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!::ReadConsoleInputA(line_in, &record, 1, &count) || count == 0) return false;
        const int key = key_of(record);
        if (key == no_key) continue;
        const char byte = static_cast<char>(key);
        for (WORD repeat = record.Event.KeyEvent.wRepeatCount; repeat > 0; --repeat)
            held_input::hold(&byte, 1);
        if (!held_input::any()) held_input::hold(&byte, 1);
        return true;
    }
}

// One byte from the socket, taken or only looked at; 0 at the caller's end of the stream, -1 on
// a reset or another failure.
int receive_byte(char& byte, bool peek) {
    const int count = ::recv(line_socket, &byte, 1, peek ? MSG_PEEK : 0);
    return count == 1 ? 1 : count == 0 ? 0 : -1;
}

// Holds the keys that a byte from the socket completes; false when it completes none.
bool hold_socket_keys(char byte) {
    unsigned char keys[2];
    const std::size_t count =
        socket_has_telnet ? socket_keys.take(static_cast<unsigned char>(byte), keys) : 1;
    if (!socket_has_telnet) keys[0] = static_cast<unsigned char>(byte);
    held_input::hold(keys, count);
    return count > 0;
}

// Reads the socket a byte at a time until a key comes, so that what follows the key stays for
// the board: false when the caller is gone.
bool read_socket_key() {
    for (char byte;;) {
        if (receive_byte(byte, false) != 1) return false;
        if (hold_socket_keys(byte)) return true;
    }
}

// Looks at the socket's next byte once it has one: telnet commands are taken and end no wait; a
// key is left in the socket, as a console leaves it, for read_key or for the board after the
// door.
enum class Look { key_or_gone, command_taken, nothing_came };

Look look_at_socket(int wait_ms) {
    WSAPOLLFD waiting{line_socket, POLLRDNORM, 0};
    const int events = ::WSAPoll(&waiting, 1, wait_ms);
    if (events == 0) return Look::nothing_came;
    char byte;
    // A hang-up, a reset or an error ends the wait as a key would; read_key then says so.
    if (events < 0 || receive_byte(byte, true) != 1) {
        input_gone = true;
        return Look::key_or_gone;
    }
    if (!socket_has_telnet) return Look::key_or_gone;
    bool iac_key = false;
    if (socket_keys.key_ahead(static_cast<unsigned char>(byte), iac_key)) {
        if (iac_key) held_input::hold(&telnet::iac, 1);
        return Look::key_or_gone;
    }
    receive_byte(byte, false);
    return Look::command_taken;
}

// Waits up to timeout_ms for the line's input to have something: true when it has, or when the
// caller is gone. For a socket, only keys count: a telnet command alone is read and dropped.
bool wait_for_input(int timeout_ms) {
    const std::int64_t deadline = timeout_ms < 0 ? -1 : monotonic_ms() + timeout_ms;
    const auto left = [deadline]() -> int {
        if (deadline < 0) return -1;
        const std::int64_t ms = deadline - monotonic_ms();
        return ms < 0 ? 0 : static_cast<int>(ms);
    };
    for (;;) {
        if (held_input::any() || input_gone) return true;
        const int wait_ms = left();
        switch (in_kind) {
        case Kind::console:
            if (console_key_pending()) return true;
            if (::WaitForSingleObject(line_in, wait_ms < 0 ? INFINITE : DWORD(wait_ms)) !=
                WAIT_OBJECT_0)
                return false;
            break;
        case Kind::socket: {
            const Look look = look_at_socket(wait_ms);
            if (look == Look::key_or_gone) return true;
            if (look == Look::nothing_came) return false;
            break;
        }
        case Kind::pipe: {
            DWORD available = 0;
            if (!::PeekNamedPipe(line_in, nullptr, 0, nullptr, &available, nullptr) ||
                available > 0)
                return true;
            // An anonymous pipe cannot be waited on: look again shortly.
            if (wait_ms == 0) return false;
            ::Sleep(wait_ms < 0 || wait_ms > 10 ? 10 : DWORD(wait_ms));
            break;
        }
        case Kind::other:
            return true;
        }
    }
}

// One ReadFile into the emptied held bytes, at most read_size of them: false when nothing came.
bool read_file_into_held(std::size_t read_size) {
    char* into = held_input::empty_for_read(read_size);
    DWORD count = 0;
    const bool got =
        ::ReadFile(line_in, into, static_cast<DWORD>(read_size), &count, nullptr) && count > 0;
    held_input::filled(got ? count : 0);
    return got;
}

// Reads into the held bytes, which must all have been taken, at most read_size of them: false
// when the caller is gone. A key read takes exactly one byte from a pipe or a file, so that
// whatever follows stays for the board.
bool fill_input(std::size_t read_size) {
    held_input::clear();
    if (input_gone) return false;
    bool got = false;
    switch (in_kind) {
    case Kind::console:
        if (read_size > 1) {
            got = read_file_into_held(read_size);
        } else {
            got = read_console_key();
        }
        break;
    case Kind::socket:
        got = read_socket_key();
        break;
    case Kind::pipe:
    case Kind::other:
        got = read_file_into_held(read_size);
        break;
    }
    if (!got) input_gone = true;
    return got;
}

int next_byte() {
    if (!held_input::any() && !fill_input(1)) return no_key;
    return held_input::take();
}

// Writes to the socket, waiting while a non-blocking one is full.
Sent send_to_socket(const char* bytes, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const int chunk = size - sent > 1 << 20 ? 1 << 20 : static_cast<int>(size - sent);
        const int count = ::send(line_socket, bytes + sent, chunk, 0);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            WSAPOLLFD out{line_socket, POLLWRNORM, 0};
            ::WSAPoll(&out, 1, -1);
            continue;
        }
        return Sent::line_gone;
    }
    return Sent::all;
}

Sent send_to_handle(const char* bytes, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        DWORD written = 0;
        const DWORD chunk = size - sent > 1u << 20 ? 1u << 20 : static_cast<DWORD>(size - sent);
        if (!::WriteFile(line_out, bytes + sent, chunk, &written, nullptr)) {
            const DWORD error = ::GetLastError();
            return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
                           error == ERROR_PIPE_NOT_CONNECTED
                       ? Sent::line_gone
                       : Sent::failed;
        }
        if (written == 0) return Sent::failed;
        sent += written;
    }
    return Sent::all;
}

// Ends the program on a console control event the way a signal would on Linux: the modes put
// back, the temporary files removed, the farewell said. It runs on a thread of its own.
BOOL WINAPI on_control_event(DWORD event) {
    restore_everything();
    if (remove_temporary_files) remove_temporary_files();
    if (!farewell.empty() && (out_kind != Kind::console || screen_takes_ansi)) {
        DWORD written;
        if (line_socket != INVALID_SOCKET)
            ::send(line_socket, farewell.data(), static_cast<int>(farewell.size()), 0);
        else
            ::WriteFile(line_out, farewell.data(), static_cast<DWORD>(farewell.size()), &written,
                        nullptr);
    }
    // The exit statuses of the matching signals: interrupt, quit, hang-up.
    switch (event) {
    case CTRL_C_EVENT:
        ::ExitProcess(128 + 2);
    case CTRL_BREAK_EVENT:
        ::ExitProcess(128 + 3);
    default:
        ::ExitProcess(128 + 1);
    }
}

}  // namespace

void attach(Handle in, Handle out) {
    flush_pending_output();
    leave_key_mode();
    held_input::clear();
    line_gone = input_gone = false;
    socket_has_telnet = false;
    socket_keys = telnet::Keys{};
    if (line_socket != INVALID_SOCKET) {
        ::closesocket(line_socket);
        line_socket = INVALID_SOCKET;
    }
    line_in = reinterpret_cast<HANDLE>(in);
    line_out = reinterpret_cast<HANDLE>(out);
    in_kind = kind_of(line_in);
    out_kind = kind_of(line_out);
    if (in_kind == Kind::socket || out_kind == Kind::socket) {
        line_socket = own_socket_copy(in_kind == Kind::socket ? line_in : line_out);
        // A handle that is no socket after all is read and written as it comes.
        if (line_socket == INVALID_SOCKET) {
            if (in_kind == Kind::socket) in_kind = Kind::other;
            if (out_kind == Kind::socket) out_kind = Kind::other;
        }
    }
    if (out_kind == Kind::console) prepare_screen(line_out);
}

void attach_standard() {
    attach(reinterpret_cast<Handle>(::GetStdHandle(STD_INPUT_HANDLE)),
           reinterpret_cast<Handle>(::GetStdHandle(STD_OUTPUT_HANDLE)));
}

SocketTelnet default_socket_telnet() { return SocketTelnet::raw; }

bool is_socket(Handle handle) {
    const SOCKET copy = own_socket_copy(reinterpret_cast<HANDLE>(handle));
    if (copy == INVALID_SOCKET) return false;
    int type = 0;
    int size = sizeof type;
    const bool stream =
        ::getsockopt(copy, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0 &&
        type == SOCK_STREAM;
    ::closesocket(copy);
    return stream;
}

void attach_socket(Handle socket, SocketTelnet telnet) {
    attach(socket, socket);
    // Whatever the handle looked like, it is a socket: is_socket said so.
    if (line_socket == INVALID_SOCKET)
        line_socket = own_socket_copy(reinterpret_cast<HANDLE>(socket));
    if (line_socket != INVALID_SOCKET) in_kind = out_kind = Kind::socket;
    socket_has_telnet = true;
    socket_telnet = telnet;
}

namespace {

// A program starts attached to its standard input and output, as on every platform.
struct AttachedAtStart {
    AttachedAtStart() { attach_standard(); }
} attached_at_start;

}  // namespace

Sent send(const void* bytes, std::size_t size) {
    if (line_gone) return Sent::line_gone;
    const char* const text = static_cast<const char*>(bytes);
    Sent sent = Sent::all;
    if (out_kind == Kind::socket) {
        const auto send_piece = [&sent](const char* piece, std::size_t count) {
            sent = send_to_socket(piece, count);
            return sent == Sent::all;
        };
        // A raw telnet connection: every 0xFF of ours leaves doubled, so that it is no command.
        if (socket_has_telnet && socket_telnet == SocketTelnet::raw)
            telnet::send_doubled(text, size, send_piece);
        else
            send_piece(text, size);
    } else if (out_kind == Kind::console && !screen_takes_ansi) {
        if (!no_ansi_told) sent = send_to_handle(no_ansi_line.data(), no_ansi_line.size());
        no_ansi_told = true;
    } else {
        sent = send_to_handle(text, size);
    }
    if (sent == Sent::line_gone) line_gone = true;
    return sent;
}

bool output_is_file() {
    if (out_kind != Kind::other || ::GetFileType(line_out) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION information;
    return ::GetFileInformationByHandle(line_out, &information) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool input_is_terminal() { return in_kind == Kind::console; }

void take_over_signals(std::string_view farewell_text, InheritedIgnore) {
    // A console process started with Ctrl-C disabled gets no event for it, which keeps it
    // ignored; the close, log-off and shut-down events always come.
    farewell = farewell_text;
    ::SetConsoleCtrlHandler(on_control_event, TRUE);
}

void flush_before_waits(void (*flush)()) { flush_output = flush; }

void remove_on_fatal_signals(void (*remove)()) { remove_temporary_files = remove; }

// A Windows console keeps what was written after the program ends, and a socket's bytes go on
// to the caller after the door's copy is closed: nothing can outrun the reader.
void linger_for_reader() {}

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
    return wait_for_input(timeout_ms);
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

std::int64_t monotonic_ms() { return static_cast<std::int64_t>(::GetTickCount64()); }

// setup switches the console to code page 437 itself, so its glyphs leave as CP437 bytes.
bool locale_is_utf8() { return false; }

bool scroll_lock_on() { return (::GetKeyState(VK_SCROLL) & 1) != 0; }

}  // namespace console
