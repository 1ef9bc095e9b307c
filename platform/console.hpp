#pragma once
// What the programs need from the operating system's console, and nothing more: keys on
// standard input, the terminal's modes, the signals that end a program, and the keyboard's
// Scroll Lock light. One implementation file per platform.
//
// When standard input is a terminal, key waits switch it to non-canonical, no-echo mode for the
// length of the wait and put back the mode the program found, on every path out: the normal end,
// exit, and the signals that end the program. When it is a pipe, a file or a socket, its bytes
// are used as they come.
//
// The caller is gone when standard input is at end of file, in error or hung up. Every wait ends
// at once then, so that a door never stays behind on a node.

#include <cstdint>
#include <string_view>

namespace console {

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
// SIGTERM the terminal mode is put back, the temporary files of files::Replacement are removed,
// and farewell, if any, is written with one attempt that never waits; SIGHUP and SIGTERM then
// end the program as they would have, while SIGINT and SIGQUIT, which come from keys, end it
// with exit status 128 + the signal's number and never leave a core file. SIGINT and SIGQUIT
// stay ignored when the program was started with them ignored; SIGHUP and SIGTERM as `ignored`
// says.
void take_over_signals(std::string_view farewell = {},
                       InheritedIgnore ignored = InheritedIgnore::respected);

// What to run before every wait for a key, so that everything written before it is on its way:
// the output stream's flush.
void flush_before_waits(void (*flush)());

// At the end of a run on a terminal, gives whatever reads the far side of the line (a board's
// pump, a telnet server) time to take the last bytes before the program's exit closes the line:
// it returns after a fraction of a second, or at once when the line is gone. Costs nothing when
// standard output is not a terminal. Register it with atexit.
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

// Reads one decimal number as formatted "%d" input does. On a terminal the operator types a
// line in the terminal's canonical mode with echo; white space and empty lines before the number
// are skipped, the rest of the number's line is discarded, and whatever was typed after that line
// stays for read_key, in order. Otherwise the bytes are read as they come and the byte after the
// number stays for read_key. Returns false, value untouched, when the input holds no number
// there or the caller is gone.
bool read_number(std::int16_t& value);

// Milliseconds on a clock that only moves forward, for deadlines.
std::int64_t monotonic_ms();

// Whether the operator's locale says the terminal speaks UTF-8 (LC_ALL, LC_CTYPE, LANG). Only a
// program on the operator's own terminal may ask: a board's locale says nothing of a caller's.
bool locale_is_utf8();

// Whether Scroll Lock is on at the keyboard of the controlling terminal; false where the
// platform cannot tell.
bool scroll_lock_on();

}  // namespace console
