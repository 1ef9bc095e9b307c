// SPDX-License-Identifier: MIT
// The caller's line, the same on every platform: what is attached, the keys held, telnet on a
// socket, the deadlines of waits and writes, key mode and line mode. The system calls under it
// are line_system's; the signals and the rest of the console are in console_<platform>.cpp.

#include <climits>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/fatal_signals.hpp"
#include "platform/held_input.hpp"
#include "platform/line_system.hpp"
#include "platform/telnet.hpp"

namespace console {
namespace {

using line_system::End;
using line_system::Kind;

constexpr int no_key = -1;
constexpr std::int64_t never = INT64_MAX;

// How long the end of a run on a terminal or a socket waits for the far side to take the last
// bytes. A board's pump or a telnet server reads a pseudo-terminal or its end of a socket within
// milliseconds while it runs, but stops at the exit it sees; a caller never notices this much.
constexpr int linger_ms = 200;

// How much of a socket a wait looks at in one go: telnet commands are taken a block at a time.
constexpr std::size_t look_size = 4096;
// How many such blocks the end of an own connection takes at most: far more than a caller types,
// and a peer that floods cannot hold the program.
constexpr int most_blocks_at_end = 16;
// How long a wait rests after a block that held nothing but telnet commands, so that a stream
// of them costs a small share of a core, however fast it comes; a caller's own negotiation is a
// few such blocks at most.
constexpr int commands_pause_ms = 1;

// Everything a line is, reset as a whole when another is attached.
struct Line {
    End in;
    End out;
    // Whether keys come through telnet::Keys (attach_socket), and who does the telnet work.
    bool telnet = false;
    SocketTelnet socket_telnet = SocketTelnet::board;
    telnet::Keys keys{true};
    // Whether a read found the caller gone, and whether a write did: no key is read, and nothing
    // written, after that.
    bool input_gone = false;
    bool output_gone = false;
    // Whether a write gave up at the write deadline: the reader stopped reading.
    bool writes_given_up = false;
    // Whether the line is a connection the program made itself (end_own_connection).
    bool own_connection = false;
};
Line line;

// What holds for the program whatever line it is on.
bool in_key_mode = false;
ControlKeys key_mode_control_keys = ControlKeys::stay_signals;
// What makes everything written so far leave before a wait; nothing until the output stream
// says.
void (*flush_output)() = nullptr;
std::int64_t write_deadline = never;
// Written when a fatal signal ends the program, after the mode is back.
std::string_view farewell;

// The console's last step on a fatal signal: one attempt that never waits on a full line.
void say_farewell() {
    if (!farewell.empty()) line_system::say_at_once(farewell);
}

void flush_pending_output() {
    if (flush_output) flush_output();
}

std::int64_t deadline_after(int timeout_ms) {
    return timeout_ms < 0 ? never : monotonic_clock::now_ms() + timeout_ms;
}

// What is left until deadline, as a system wait takes it: -1 for ever.
int ms_until(std::int64_t deadline) {
    if (deadline == never) return -1;
    const std::int64_t left = deadline - monotonic_clock::now_ms();
    return left <= 0 ? 0 : left < INT_MAX ? static_cast<int>(left) : INT_MAX;
}

// The caller went: a socket's end or reset is a hang-up, so nothing more is written either.
void caller_gone() {
    line.input_gone = true;
    if (line.telnet) line.output_gone = true;
}

bool passed(std::int64_t deadline) {
    return deadline != never && monotonic_clock::now_ms() >= deadline;
}

void reset(const End& in, const End& out, bool telnet, SocketTelnet socket_telnet) {
    flush_pending_output();
    in_key_mode = false;
    line_system::restore_mode(true);
    held_input::clear();
    line_system::close_end(line.in);
    if (line.out.handle != line.in.handle) line_system::close_end(line.out);
    line = Line{};
    line.in = in;
    line.out = out;
    line.telnet = telnet;
    line.socket_telnet = socket_telnet;
    // Where the board does the telnet work, every byte that comes is the caller's.
    line.keys = telnet::Keys(socket_telnet == SocketTelnet::raw);
    line_system::attached(line.in, line.out);
}

line_system::Mode key_mode() {
    return key_mode_control_keys == ControlKeys::are_keys ? line_system::Mode::key_every_key
                                                          : line_system::Mode::key_with_signals;
}

// Looks at what came on a telnet socket until a key is there: commands are taken, a key is left
// in the socket, as a terminal leaves it, for read_key or for the board after the program. True
// when a key is there or the caller is gone, false when the deadline passed first.
bool telnet_key_ahead(std::int64_t deadline) {
    for (;;) {
        if (line_system::wait_readable(line.in, ms_until(deadline)) ==
            line_system::Ready::nothing)
            return false;
        unsigned char block[look_size];
        const std::ptrdiff_t count =
            line_system::peek(line.in, reinterpret_cast<char*>(block), sizeof block);
        if (count == line_system::nothing_yet) {
            if (passed(deadline)) return false;
            continue;
        }
        // The end of the stream, a reset, an error: the caller is gone, and read_key says so.
        if (count <= 0) {
            caller_gone();
            return true;
        }
        const telnet::Keys::Ahead ahead = line.keys.ahead(block, static_cast<std::size_t>(count));
        if (ahead.commands > 0) line_system::take(line.in, ahead.commands);
        if (ahead.key) {
            if (ahead.iac_key) held_input::hold(&telnet::iac, 1);
            return true;
        }
        if (passed(deadline)) return false;
        line_system::pause(commands_pause_ms);
    }
}

// Reads a telnet socket a byte at a time once a key is there, so that what follows the key
// stays for the board: false when the caller is gone.
bool read_telnet_key() {
    for (;;) {
        telnet_key_ahead(never);
        if (held_input::any()) return true;
        char byte;
        if (line.input_gone) return false;
        if (line_system::read(line.in, &byte, 1, line_system::Read::key) != 1) {
            caller_gone();
            return false;
        }
        unsigned char keys[2];
        const std::size_t count = line.keys.take(static_cast<unsigned char>(byte), keys);
        held_input::hold(keys, count);
        if (count > 0) return true;
    }
}

// Reads into the held bytes, which must all have been taken: false when the caller is gone. A
// key read takes exactly one key, so that whatever follows stays for the board.
bool fill_input(std::size_t read_size, line_system::Read how) {
    held_input::clear();
    if (line.input_gone) return false;
    bool got = false;
    if (line.telnet) {
        got = read_telnet_key();
    } else {
        char* into = held_input::empty_for_read(read_size);
        const std::ptrdiff_t count = line_system::read(line.in, into, read_size, how);
        got = count > 0;
        held_input::filled(got ? static_cast<std::size_t>(count) : 0);
        // A terminal's end of file is one typed Ctrl-D; anything else's is for good.
        if (count < 0 || (count == 0 && line.in.kind != Kind::terminal)) line.input_gone = true;
    }
    return got;
}

// The next byte of the line: a held one, or one read now.
int next_byte() {
    if (!held_input::any() && !fill_input(std::size_t(-1), line_system::Read::key)) return no_key;
    return held_input::take();
}

// Writes every byte, within the write deadline.
Sent send_all(const char* bytes, std::size_t size) {
    while (size > 0) {
        std::size_t written = 0;
        const int wait_ms = line.out.kind == Kind::file ? -1 : ms_until(write_deadline);
        switch (line_system::write(line.out, bytes, size, wait_ms, written)) {
        case line_system::Wrote::some:
            break;
        case line_system::Wrote::out_of_time:
            return Sent::out_of_time;
        case line_system::Wrote::gone:
            return Sent::line_gone;
        case line_system::Wrote::failed:
            return Sent::failed;
        }
        bytes += written;
        size -= written;
    }
    return Sent::all;
}

// A program starts attached to its standard input and output, on every platform.
struct AttachedAtStart {
    AttachedAtStart() { attach_standard(); }
} attached_at_start;

}  // namespace

void attach(Handle in, Handle out) {
    const End in_end = line_system::open_end(in, false);
    reset(in_end, out == in ? in_end : line_system::open_end(out, false), false,
          SocketTelnet::board);
}

void attach_standard() {
    attach(line_system::standard_handle(false), line_system::standard_handle(true));
}

void attach_socket(Handle socket, SocketTelnet telnet, SocketOrigin origin) {
    const End end = line_system::open_end(socket, true);
    reset(end, end, end.kind == Kind::socket, telnet);
    line.own_connection = end.kind == Kind::socket && origin == SocketOrigin::connected_here;
}

void end_own_connection() {
    if (!line.own_connection) return;
    flush_pending_output();
    line.own_connection = false;
    // The shutdown first: the peer's end of file follows the last byte, and the peer may close
    // its side at once, ending what it sends.
    line_system::shut_down_sending(line.out);
    char block[look_size];
    for (int blocks = 0; blocks < most_blocks_at_end; ++blocks) {
        const std::ptrdiff_t count = line_system::peek(line.in, block, sizeof block);
        if (count <= 0) return;
        line_system::take(line.in, static_cast<std::size_t>(count));
    }
}

Sent send(const void* bytes, std::size_t size) {
    if (line.output_gone) return Sent::line_gone;
    const char* const text = static_cast<const char*>(bytes);
    Sent sent = Sent::all;
    const auto send_piece = [&sent](const char* piece, std::size_t count) {
        sent = send_all(piece, count);
        return sent == Sent::all;
    };
    // A raw telnet connection: every 0xFF of ours leaves doubled, so that it is no command.
    if (line.telnet && line.socket_telnet == SocketTelnet::raw)
        telnet::send_doubled(text, size, send_piece);
    else
        send_piece(text, size);
    if (sent == Sent::line_gone) line.output_gone = true;
    if (sent == Sent::out_of_time) line.writes_given_up = true;
    return sent;
}

void give_up_writes_at(std::int64_t deadline_ms) { write_deadline = deadline_ms; }

bool writes_given_up() { return line.writes_given_up; }

bool output_is_file() { return line.out.kind == Kind::file; }

bool output_shows_ansi() { return line_system::shows_ansi(line.out); }

bool input_is_terminal() { return line.in.kind == Kind::terminal; }

void flush_before_waits(void (*flush)()) { flush_output = flush; }

void take_over_signals(std::string_view farewell_text, InheritedIgnore ignored) {
    farewell = farewell_text;
    // The mode first, so that the farewell reaches a terminal in the mode the program found.
    fatal_signals::undo_with(line_system::restore_all);
    fatal_signals::undo_with(say_farewell);
    fatal_signals::take_over(ignored == InheritedIgnore::hang_up_anyway);
}

void linger_for_reader() {
    // Only a terminal or a socket has a reader on its far side that the exit could outrun; a
    // pipe or a file keeps its bytes for the reader after the writer is gone.
    if (line.telnet || line.out.kind == Kind::terminal)
        line_system::wait_for_far_end(line.out, linger_ms);
}

void enter_key_mode(ControlKeys control_keys) {
    flush_pending_output();
    in_key_mode = true;
    key_mode_control_keys = control_keys;
    line_system::set_mode(line.in, key_mode());
}

void leave_key_mode() {
    in_key_mode = false;
    line_system::restore_mode(false);
}

bool key_waiting(int timeout_ms) {
    if (held_input::any() || line.input_gone) return true;
    flush_pending_output();
    if (line.telnet) return telnet_key_ahead(deadline_after(timeout_ms));
    return line_system::wait_readable(line.in, timeout_ms) == line_system::Ready::something;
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
    line_system::set_mode(line.in, line_system::Mode::line);
}

TypedLines::~TypedLines() {
    if (in_key_mode)
        line_system::set_mode(line.in, key_mode());
    else
        line_system::restore_mode(false);
}

std::size_t TypedLines::read(char* into, std::size_t size) {
    if (size == 0 || (!held_input::any() && !fill_input(size, line_system::Read::line))) return 0;
    return held_input::take_line(into, size);
}

}  // namespace console
