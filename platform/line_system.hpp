// SPDX-License-Identifier: MIT
#pragma once
// The system calls under the caller's line, one implementation file per platform
// (line_linux.cpp, line_windows.cpp). Only the console's own code includes this: everything a
// line does with them (telnet, held keys, deadlines, modes) is written once in console.cpp.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console.hpp"

namespace line_system {

// What one end of the line is; each kind is waited on, read and written in its own way.
enum class Kind {
    terminal,  // a terminal (on Windows the console): modes, and keys as they are typed
    pipe,      // a pipe or a FIFO
    socket,    // a stream socket
    file,      // a regular file: always ready, written in blocks
    other,     // anything else (a device): read and written as it comes
};

// One end as the system uses it: on Windows a socket end is the program's own copy.
struct End {
    console::Handle handle = -1;
    Kind kind = Kind::other;
};

// The program's standard input or output.
console::Handle standard_handle(bool output);

// The end for handle. as_socket says it is a socket whatever it looks like (attach_socket).
End open_end(console::Handle handle, bool as_socket);
// Lets go of what open_end made for it (the Windows copy); never closes the handle itself.
void close_end(const End& end);
// Remembers the line's output for what a fatal signal writes, and makes a console's screen show
// what the door sends.
void attached(const End& in, const End& out);

// Whether the output end shows ANSI sequences as what they do: false for a console that shows
// them as text (Windows before 10, or wine's), whose screen gets only words without them.
bool shows_ansi(const End& out);

// What a wait for input found: something to read (bytes, or the end or an error that the read
// then tells), or nothing before the time ran out.
enum class Ready { something, nothing };
// Waits up to wait_ms (negative: for ever). On a console, records that are no key are dropped.
Ready wait_readable(const End& in, int wait_ms);

// How a read is meant: one key (one byte of a stream, one key press of a console with its
// repeats), or as much as is there up to a typed line's end.
enum class Read { key, line };
// The bytes read into `into` (at most size), 0 at the end of the input, -1 on a failure.
std::ptrdiff_t read(const End& in, char* into, std::size_t size, Read how);

// What peek found when no byte was there yet.
inline constexpr std::ptrdiff_t nothing_yet = -2;
// A socket's bytes as they are now, left in it: the count, 0 at its end, -1 on a failure,
// nothing_yet when none came. Never waits.
std::ptrdiff_t peek(const End& socket, char* into, std::size_t size);
// Takes size bytes that peek has shown from the socket.
void take(const End& socket, std::size_t size);

// What a write came to.
enum class Wrote { some, out_of_time, gone, failed };
// Writes some of the bytes, waiting up to wait_ms (negative: for ever) for the end to take
// any; `written` says how many went.
Wrote write(const End& out, const char* bytes, std::size_t size, int wait_ms,
            std::size_t& written);

// The input mode of a terminal end for a wait. Nothing happens to any other kind of end.
enum class Mode { key_with_signals, key_every_key, line };
void set_mode(const End& in, Mode mode);
// Back to the mode found at the first set_mode, as exit and the fatal signals also do; forget
// also drops it, for a new line.
void restore_mode(bool forget);

// What exit and the fatal signals put back: the input mode, and on Windows the console's screen.
void restore_all();

// Writes text to the line's output with one attempt that never waits; safe in a signal handler.
void say_at_once(std::string_view text);

// Shuts down the sending side of a socket end (the peer reads an end of file); it is still read.
void shut_down_sending(const End& socket);

// Waits until the far side of a terminal or a socket end is gone, or wait_ms passed.
void wait_for_far_end(const End& out, int wait_ms);

// Does nothing for about wait_ms.
void pause(int wait_ms);

}  // namespace line_system
