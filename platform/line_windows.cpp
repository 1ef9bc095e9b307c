// SPDX-License-Identifier: MIT
// The caller's line on Windows: the console's input modes and input records for keys, ANSI
// sequences and code page 437 on its screen, pipes and files through their handles, and Winsock
// for a caller's socket, as Windows boards hand a DOOR32.SYS door the caller's telnet connection.

#include "platform/line_system.hpp"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "platform/clock.hpp"

namespace line_system {
namespace {

constexpr int no_key = -1;
// A socket's bytes go out in pieces this small once it says it takes some, so that a send never
// blocks on a peer that stopped reading.
constexpr int socket_piece = 1024;
// An anonymous pipe cannot be waited on: it is looked at again after this long.
constexpr DWORD pipe_look_ms = 10;

// The console input mode found at the first change, to be put back on every path out.
HANDLE mode_console = INVALID_HANDLE_VALUE;
DWORD found_mode = 0;
volatile LONG mode_changed = 0;
bool restore_at_exit = false;

// The console screen's code page and mode as found, put back at exit: the operator's console
// goes on after the program.
HANDLE screen_console = INVALID_HANDLE_VALUE;
UINT found_output_code_page = 0;
DWORD found_screen_mode = 0;
volatile LONG screen_changed = 0;
// Whether the console's screen obeys ANSI sequences: one before Windows 10 refuses
// ENABLE_VIRTUAL_TERMINAL_PROCESSING, and one that takes the mode may still only store them
// (wine's), showing each as text. Such a console shows words without sequences as ever: the
// door's text screen, any program's failure. The first write with a sequence gets one line that
// says what is missing instead, and from then on the program's screen is dropped; keys work as
// ever.
bool screen_takes_ansi = true;
bool no_ansi_told = false;
constexpr std::string_view no_ansi_line =
    "No ANSI on this console: Windows 10 or later, or Windows Terminal, is needed.\r\n";

// The line's output, for what a console control event writes.
End farewell_end;

HANDLE handle_of(const End& end) { return reinterpret_cast<HANDLE>(end.handle); }
SOCKET socket_of(const End& end) { return static_cast<SOCKET>(end.handle); }

void restore_found_mode() {
    if (::InterlockedExchange(&mode_changed, 0)) ::SetConsoleMode(mode_console, found_mode);
}

void restore_screen() {
    if (!::InterlockedExchange(&screen_changed, 0)) return;
    ::SetConsoleMode(screen_console, found_screen_mode);
    ::SetConsoleOutputCP(found_output_code_page);
}

void restore_at_exit_once() {
    if (!restore_at_exit) restore_at_exit = std::atexit(restore_all) == 0;
}

bool winsock_started() {
    static int started = -1;
    if (started < 0) {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return started == 1;
}

// The program's own copy of a socket it inherited, or INVALID_SOCKET when handle is no socket.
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
    if (::GetConsoleMode(handle, &mode)) return Kind::terminal;
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION information;
        return ::GetFileInformationByHandle(handle, &information) &&
                       !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? Kind::file
                   : Kind::other;
    }
    if (type != FILE_TYPE_PIPE) return Kind::other;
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
    restore_at_exit_once();
}

// The character of a key press in a console input record, or no_key for every other record
// (releases, Shift alone, the mouse, focus and size changes).
int key_of(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return no_key;
    const char code = record.Event.KeyEvent.uChar.AsciiChar;
    return code == 0 ? no_key : static_cast<unsigned char>(code);
}

// Takes the console's pending input records until one is a key, which stays; true then.
bool console_key_pending(HANDLE console) {
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!::PeekConsoleInputA(console, &record, 1, &count) || count == 0) return false;
        if (key_of(record) != no_key) return true;
        ::ReadConsoleInputA(console, &record, 1, &count);
    }
}

// The next key press from the console, blocking, into `into`: every repeat of a held-down key
// counts, as far as size goes.
std::ptrdiff_t read_console_key(HANDLE console, char* into, std::size_t size) {
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!::ReadConsoleInputA(console, &record, 1, &count) || count == 0) return -1;
        const int key = key_of(record);
        if (key == no_key) continue;
        std::size_t repeats = record.Event.KeyEvent.wRepeatCount;
        if (repeats == 0) repeats = 1;
        if (repeats > size) repeats = size;
        for (std::size_t at = 0; at < repeats; ++at) into[at] = static_cast<char>(key);
        return static_cast<std::ptrdiff_t>(repeats);
    }
}

// Waits for the console to have a key or the pipe to have bytes, until wait_ms passed.
Ready wait_for_console_or_pipe(const End& in, int wait_ms) {
    const std::int64_t deadline = wait_ms < 0 ? -1 : monotonic_clock::now_ms() + wait_ms;
    for (;;) {
        const std::int64_t left = deadline - monotonic_clock::now_ms();
        const DWORD wait = deadline < 0 ? INFINITE : left > 0 ? static_cast<DWORD>(left) : 0;
        if (in.kind == Kind::terminal) {
            if (console_key_pending(handle_of(in))) return Ready::something;
            if (::WaitForSingleObject(handle_of(in), wait) != WAIT_OBJECT_0) return Ready::nothing;
            continue;
        }
        DWORD available = 0;
        if (!::PeekNamedPipe(handle_of(in), nullptr, 0, nullptr, &available, nullptr) ||
            available > 0)
            return Ready::something;
        if (wait == 0) return Ready::nothing;
        ::Sleep(wait < pipe_look_ms ? wait : pipe_look_ms);
    }
}

// Whether the socket takes bytes within wait_ms: 1, 0 when the time ran out, -1 on its end.
int socket_takes_bytes(SOCKET socket, int wait_ms) {
    WSAPOLLFD out{socket, POLLWRNORM, 0};
    const int ready = ::WSAPoll(&out, 1, wait_ms);
    if (ready == 0) return 0;
    return ready > 0 && (out.revents & POLLWRNORM) ? 1 : -1;
}

Wrote write_to_socket(SOCKET socket, const char* bytes, std::size_t size, int wait_ms,
                      std::size_t& written) {
    for (;;) {
        const int takes = socket_takes_bytes(socket, wait_ms);
        if (takes == 0) return Wrote::out_of_time;
        if (takes < 0) return Wrote::gone;
        const int count = ::send(socket, bytes, size < socket_piece ? int(size) : socket_piece, 0);
        if (count > 0) {
            written = static_cast<std::size_t>(count);
            return Wrote::some;
        }
        if (count < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
        return Wrote::gone;
    }
}

}  // namespace

console::Handle standard_handle(bool output) {
    return reinterpret_cast<console::Handle>(
        ::GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE));
}

End open_end(console::Handle handle, bool as_socket) {
    const HANDLE system_handle = reinterpret_cast<HANDLE>(handle);
    const Kind kind = kind_of(system_handle);
    if (!as_socket && kind != Kind::socket) return End{handle, kind};
    const SOCKET copy = own_socket_copy(system_handle);
    if (copy != INVALID_SOCKET) return End{static_cast<console::Handle>(copy), Kind::socket};
    // A handle that is no socket after all is read and written as it comes.
    return End{handle, kind == Kind::socket ? Kind::other : kind};
}

void close_end(const End& end) {
    if (end.kind == Kind::socket) ::closesocket(socket_of(end));
}

void attached(const End&, const End& out) {
    farewell_end = out;
    if (out.kind == Kind::terminal) prepare_screen(handle_of(out));
}

bool shows_ansi(const End& out) { return out.kind != Kind::terminal || screen_takes_ansi; }

Ready wait_readable(const End& in, int wait_ms) {
    switch (in.kind) {
    case Kind::terminal:
    case Kind::pipe:
        return wait_for_console_or_pipe(in, wait_ms);
    case Kind::socket: {
        // A hang-up, a reset or an error ends the wait as bytes would; the read then says so.
        WSAPOLLFD waiting{socket_of(in), POLLRDNORM, 0};
        return ::WSAPoll(&waiting, 1, wait_ms) == 0 ? Ready::nothing : Ready::something;
    }
    case Kind::file:
    case Kind::other:
        break;
    }
    return Ready::something;
}

std::ptrdiff_t read(const End& in, char* into, std::size_t size, Read how) {
    if (in.kind == Kind::terminal && how == Read::key)
        return read_console_key(handle_of(in), into, size);
    if (how == Read::key) size = 1;
    if (in.kind == Kind::socket) {
        for (;;) {
            const int count = ::recv(socket_of(in), into, static_cast<int>(size), 0);
            if (count >= 0 || ::WSAGetLastError() != WSAEWOULDBLOCK) return count < 0 ? -1 : count;
            wait_readable(in, -1);
        }
    }
    DWORD count = 0;
    if (::ReadFile(handle_of(in), into, static_cast<DWORD>(size), &count, nullptr)) return count;
    return ::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

std::ptrdiff_t peek(const End& socket, char* into, std::size_t size) {
    // Readable is bytes or the end of the stream.
    WSAPOLLFD readable{socket_of(socket), POLLRDNORM, 0};
    const int ready = ::WSAPoll(&readable, 1, 0);
    if (ready == 0) return nothing_yet;
    if (ready < 0) return -1;
    const int count = ::recv(socket_of(socket), into, static_cast<int>(size), MSG_PEEK);
    if (count < 0) return ::WSAGetLastError() == WSAEWOULDBLOCK ? nothing_yet : -1;
    return count;
}

void take(const End& socket, std::size_t size) {
    char block[512];
    while (size > 0) {
        const int piece = size < sizeof block ? static_cast<int>(size) : int{sizeof block};
        const int count = ::recv(socket_of(socket), block, piece, 0);
        if (count <= 0) return;
        size -= static_cast<std::size_t>(count);
    }
}

Wrote write(const End& out, const char* bytes, std::size_t size, int wait_ms,
            std::size_t& written) {
    written = 0;
    if (out.kind == Kind::socket)
        return write_to_socket(socket_of(out), bytes, size, wait_ms, written);
    if (out.kind == Kind::terminal && !screen_takes_ansi &&
        (no_ansi_told || std::string_view(bytes, size).find('\x1b') != std::string_view::npos)) {
        // The program's bytes count as written: they are dropped, after the line that says why.
        written = size;
        if (no_ansi_told) return Wrote::some;
        no_ansi_told = true;
        DWORD count = 0;
        return ::WriteFile(handle_of(out), no_ansi_line.data(),
                           static_cast<DWORD>(no_ansi_line.size()), &count, nullptr)
                   ? Wrote::some
                   : Wrote::failed;
    }
    // A pipe, the console or a file: the system tells no writer when its reader stopped.
    DWORD count = 0;
    const DWORD piece = size > 1u << 20 ? 1u << 20 : static_cast<DWORD>(size);
    if (!::WriteFile(handle_of(out), bytes, piece, &count, nullptr)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
                       error == ERROR_PIPE_NOT_CONNECTED
                   ? Wrote::gone
                   : Wrote::failed;
    }
    written = count;
    return count == 0 ? Wrote::failed : Wrote::some;
}

// Switches the console input to found_mode changed as the mode needs it.
void set_mode(const End& in, Mode wanted) {
    if (in.kind != Kind::terminal) return;
    if (mode_console != handle_of(in)) {
        if (!::GetConsoleMode(handle_of(in), &found_mode)) return;
        mode_console = handle_of(in);
        restore_at_exit_once();
    }
    DWORD mode = found_mode | ENABLE_PROCESSED_INPUT;
    if (wanted == Mode::line) {
        mode |= ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    } else {
        mode &= ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
        // Ctrl-C is a key like any other: no control event comes of it.
        if (wanted == Mode::key_every_key) mode &= ~ENABLE_PROCESSED_INPUT;
    }
    mode_changed = 1;
    ::SetConsoleMode(handle_of(in), mode);
}

void restore_all() {
    restore_found_mode();
    restore_screen();
}

void restore_mode(bool forget) {
    restore_found_mode();
    if (forget) mode_console = INVALID_HANDLE_VALUE;
}

void say_at_once(std::string_view text) {
    if (farewell_end.kind == Kind::terminal && !screen_takes_ansi) return;
    DWORD written;
    if (farewell_end.kind == Kind::socket)
        ::send(socket_of(farewell_end), text.data(), static_cast<int>(text.size()), 0);
    else
        ::WriteFile(handle_of(farewell_end), text.data(), static_cast<DWORD>(text.size()),
                    &written, nullptr);
}

// A Windows console keeps what was written after the program ends, and a socket's bytes go on
// to the caller after the program's copy is closed: nothing can outrun the reader.
void shut_down_sending(const End& socket) { ::shutdown(socket_of(socket), SD_SEND); }

void wait_for_far_end(const End&, int) {}

void pause(int wait_ms) { ::Sleep(static_cast<DWORD>(wait_ms)); }

}  // namespace line_system
