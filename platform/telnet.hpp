#pragma once
// Telnet on a caller's raw connection, the same on every platform: the commands the caller's
// client mixes into the keys are taken out, and a 0xFF of ours is doubled so that the client
// sees a byte and no command.

#include <cstddef>

namespace telnet {

inline constexpr unsigned char interpret_as_command = 0xFF;  // IAC

// Takes the keys out of the bytes as they arrive, in pieces of any size: a command split
// between two reads is still a command.
//  - IAC WILL/WONT/DO/DONT and its option, IAC SB up to IAC SE, and every other two-byte IAC
//    command are no key;
//  - IAC IAC is the key 0xFF;
//  - CR NUL and CR LF are one Enter, the CR.
class InputFilter {
public:
    // Writes the keys among count bytes to keys (room for count bytes); how many it wrote.
    std::size_t take(const char* bytes, std::size_t count, char* keys) {
        std::size_t kept = 0;
        for (std::size_t at = 0; at < count; ++at) {
            const unsigned char byte = static_cast<unsigned char>(bytes[at]);
            switch (state_) {
            case State::data:
            case State::after_cr:
                if (state_ == State::after_cr && (byte == '\0' || byte == '\n')) {
                    state_ = State::data;
                    continue;
                }
                state_ = State::data;
                if (byte == interpret_as_command) {
                    state_ = State::command;
                } else {
                    keys[kept++] = static_cast<char>(byte);
                    if (byte == '\r') state_ = State::after_cr;
                }
                break;
            case State::command:
                if (byte == interpret_as_command) {
                    keys[kept++] = static_cast<char>(byte);
                    state_ = State::data;
                } else if (byte >= will && byte <= dont) {
                    state_ = State::option;
                } else if (byte == subnegotiation_begin) {
                    state_ = State::subnegotiation;
                } else {
                    state_ = State::data;  // NOP, AYT, GA, BRK, IP and the rest: two bytes
                }
                break;
            case State::option:
                state_ = State::data;
                break;
            case State::subnegotiation:
                if (byte == interpret_as_command) state_ = State::subnegotiation_command;
                break;
            case State::subnegotiation_command:
                state_ = byte == subnegotiation_end ? State::data : State::subnegotiation;
                break;
            }
        }
        return kept;
    }

private:
    static constexpr unsigned char subnegotiation_end = 240;    // SE
    static constexpr unsigned char subnegotiation_begin = 250;  // SB
    static constexpr unsigned char will = 251, dont = 254;      // WILL, WONT, DO, DONT

    enum class State { data, after_cr, command, option, subnegotiation, subnegotiation_command };
    State state_ = State::data;
};

// How much of a text went into a piece of the output, and how big the piece came out.
struct Escaped {
    std::size_t taken;
    std::size_t written;
};

// Copies text into piece (room for size bytes, at least 2) with every 0xFF doubled, as much as
// fits.
inline Escaped escape_output(const char* text, std::size_t count, char* piece, std::size_t size) {
    Escaped escaped{0, 0};
    while (escaped.taken < count) {
        const bool command = static_cast<unsigned char>(text[escaped.taken]) == interpret_as_command;
        if (escaped.written + (command ? 2 : 1) > size) break;
        piece[escaped.written++] = text[escaped.taken];
        if (command) piece[escaped.written++] = text[escaped.taken];
        ++escaped.taken;
    }
    return escaped;
}

}  // namespace telnet
