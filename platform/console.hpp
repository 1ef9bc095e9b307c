// SPDX-License-Identifier: MIT
#pragma once
// What the programs need from the operating system's console, and nothing more: the caller's
// line (keys in, bytes out), the terminal's modes, the signals that end a program, and the
// keyboard's Scroll Lock light. The line is written once (console.cpp) over the system calls of
// line_system.hpp; the signals and the rest have one implementation file per platform.
//
// The caller's line is a pair of handles (descriptors on Linux, HANDLEs or SOCKETs on Windows):
// one keys come from, one the output stream's bytes go to. A program starts attached to its standard input and standard output; nothing above
// this layer names either.
//
// When the line's input is a terminal, key waits switch it to non-canonical, no-echo mode for
// the length of the wait and put back the mode the program found, on every path out: the normal
// end, exit, and the signals that end the program. When it is a pipe, a file or a socket, its
// bytes are used as they come.
//
// The caller is gone when the line's input is at end of file, in error or hung up. Every wait
// ends at once then, so that a door never stays behind on a node.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// ---------------------------------------------------------------------------------------------
// The caller's line

// What names one end of the line: a file descriptor here, a HANDLE's or SOCKET's value on
// Windows.
using Handle = std::intptr_t;

// Makes in the line's input and out its output; they may be one descriptor (a terminal, a
// socket). The line that was attached before is settled first: what the output stream holds is
// flushed to it, a terminal mode changed on it is put back, and keys read from it and not taken
// are dropped. Nothing is closed.
void attach(Handle in, Handle out);

// Standard input and standard output, as a program starts.
void attach_standard();

// Who does the telnet work on the way out of a socket line.
enum class SocketTelnet {
    // The board: it doubles each 0xFF itself (Synchronet's socket doors on Linux).
    board,
    // Nobody before the door: the socket is the caller's own telnet connection (boards on
    // Windows), so every 0xFF the door sends is doubled.
    raw,
};

// What the boards of this platform hand a socket door.
SocketTelnet default_socket_telnet();

// Whether handle names an open stream socket with a peer (a listening one, or one never
// connected, is none).
bool is_socket(Handle handle);

// Makes an open stream socket the line both ways, as attach does, with telnet on it: keys come
// through telnet::Keys (CR LF and CR NUL are one Enter; on a raw connection no telnet command is
// ever a key, while after the board's telnet work every byte is one, 0xFF too), and bytes go
// out with 0xFF doubled when telnet is raw. The end of the stream, a reset or a failed
// write is the caller gone, as a hang-up is on a terminal: nothing more is read or written.
//
// connected_here marks a connection that the program made itself (network::connect_to_local_port),
// which nothing but the program ever reads: end_own_connection then ends it in order.
enum class SocketOrigin { inherited, connected_here };
void attach_socket(Handle socket, SocketTelnet telnet,
                   SocketOrigin origin = SocketOrigin::inherited);

// At the end of a run on a connection the program made itself: whatever is still pending on it
// (the key that ended the prompt, the caller's last keys) is taken, a bounded amount however
// fast the peer sends, and the sending side is shut down, so that the far end reads an end of
// file instead of the reset that a close over unread bytes sends (which on Windows may throw
// away bytes the board has not read yet). Call after linger_for_reader, last before the exit.
// An inherited line is left as it is: what is pending there is the board's.
void end_own_connection();

// What a write to the line came to.
enum class Sent {
    all,        // every byte is on its way
    line_gone,  // the caller's pipe or socket closed, the terminal hung up: nobody is left
    failed,     // anything else (a full disk under a file); the bytes are lost
    out_of_time,  // the line took no more before the write deadline; the rest is dropped
};

// Writes every byte to the line. Once the line is found gone, nothing more is written.
Sent send(const void* bytes, std::size_t size);

// The moment (monotonic_clock::now_ms) after which a write that the line does not take at once
// gives up, as a pipe, a terminal or a socket whose reader stopped reading would otherwise hold
// the program for ever; INT64_MAX, as a program starts, waits as long as it takes. A regular
// file's writes never wait.
void give_up_writes_at(std::int64_t deadline_ms);

// Whether a write to this line has given up so (Sent::out_of_time).
bool writes_given_up();

// Whether the line's output shows ANSI sequences as what they do: false only for a Windows
// console that shows them as text. Such a screen takes words without escape sequences, and
// instead of anything with one gets a line that says what it lacks.
bool output_shows_ansi();

// Whether the line's output is a regular file (a log of the run): the output stream then
// buffers it in blocks instead of sending each print.
bool output_is_file();

// ---------------------------------------------------------------------------------------------
// Signals, waits and keys

// How a program treats the hang-up signals it was started with ignored.
enum class InheritedIgnore {
    // SIGHUP and SIGTERM end the program even when its parent ignored them: a door has no
    // business outliving its caller's line, whatever the board was started under (nohup).
    hang_up_anyway,
    // Every signal the parent ignored stays ignored, as an operator's background job wants.
    respected,
};

// Takes over the signals that end a program; call once at the start of main. A closed line
// raises no SIGPIPE (the failed write ends the program instead). On SIGHUP, SIGINT, SIGQUIT and
// SIGTERM the terminal mode is put back, farewell, if any, is written to the line with one
// attempt that never waits, and every other step of fatal_signals runs (the temporary files of
// files::Replacement are removed); SIGHUP and SIGTERM then end the program as they would have,
// while SIGINT and SIGQUIT, which come from keys, end it with exit status 128 + the signal's
// number and never leave a core file. SIGINT and SIGQUIT stay ignored when the program was
// started with them ignored; SIGHUP and SIGTERM as `ignored` says.
void take_over_signals(std::string_view farewell = {},
                       InheritedIgnore ignored = InheritedIgnore::respected);

// What to run before every wait for a key, so that everything written before it is on its way:
// the output stream's flush.
void flush_before_waits(void (*flush)());

// At the end of a run on a terminal or a socket, gives whatever reads the far side of the line (a
// board's pump, a telnet server) time to take the last bytes before the program's exit closes
// the line: it returns after a fraction of a second, or at once when the line is gone. Costs
// nothing when the line's output is a pipe or a file, which keep their bytes for the reader.
// Register it with atexit.
void linger_for_reader();

// What the terminal's control keys do in key mode.
enum class ControlKeys {
    // Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S, Ctrl-Q, Ctrl-V are keys like any other: a caller can
    // neither stop nor freeze the door.
    are_keys,
    // Interrupt, quit and flow control stay the terminal's: the operator's way out.
    stay_signals,
};

// Non-canonical, no-echo mode for single keys (a terminal only; otherwise nothing happens).
void enter_key_mode(ControlKeys control_keys);

// Back to the mode the program found.
void leave_key_mode();

// Waits up to timeout_ms for a key without reading it; a negative timeout waits for ever. True
// when a key is waiting or the caller is gone.
bool key_waiting(int timeout_ms);

// Reads exactly one key code, blocking; -1 when the caller is gone. In key mode on a terminal
// the code is not echoed.
int read_key();

// Hands a key code back, for the next read_key or key_waiting.
void unread_key(int key);

// Whether the line's input is a terminal, where the operator types whole lines that the
// terminal edits and echoes (read with TypedLines); elsewhere typed bytes come one by one
// through read_key.
bool input_is_terminal();

// For as long as it lives, the terminal of the line's input is in its canonical mode with echo,
// so that the operator types lines; then key mode comes back if the program is in it, the found
// mode otherwise. Nothing happens to a line's input that is no terminal.
class TypedLines {
public:
    TypedLines();
    ~TypedLines();
    TypedLines(const TypedLines&) = delete;
    TypedLines& operator=(const TypedLines&) = delete;

    // The next piece of what was typed, at most size bytes, up to a line end included and never
    // past it: keys handed back or held first, then one line as the terminal gives it (a line
    // longer than size comes in pieces; one ended with Ctrl-D has no line end). Whatever follows
    // the line end stays for read_key. 0 when the caller is gone.
    std::size_t read(char* into, std::size_t size);
};

// Whether the operator's locale says the terminal speaks UTF-8 (LC_ALL, LC_CTYPE, LANG). Only a
// program on the operator's own terminal may ask: a board's locale says nothing of a caller's.
bool locale_is_utf8();

// Whether Scroll Lock is on at the keyboard of the controlling terminal; false where the
// platform cannot tell.
bool scroll_lock_on();

}  // namespace console
