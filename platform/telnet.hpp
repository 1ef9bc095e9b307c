// SPDX-License-Identifier: MIT
#pragma once
// Telnet on a caller's socket, the same on every platform: the keys in what a telnet client
// sends, and the doubling of 0xFF in what goes to one.

#include <cstddef>
#include <cstring>

namespace telnet {

inline constexpr unsigned char iac = 0xFF;

// Takes the bytes from a caller's socket one at a time and gives the keys among them. Telnet
// commands are never a key: the option commands (IAC WILL, WONT, DO or DONT and the option),
// a subnegotiation (IAC SB up to IAC SE) and the two-byte commands (IAC and 240 to 249). IAC IAC
// is the key 0xFF; an IAC before a byte that is no command is the key 0xFF and then that byte,
// as a board that did the telnet work sends a caller's 0xFF. CR NUL and CR LF are one Enter:
// the CR, with the byte after it dropped whenever it comes.
class Keys {
public:
    // Without commands, no byte is a telnet command (the board did the telnet work before): a
    // 0xFF is a key like any other, and only the CR rules hold.
    explicit Keys(bool commands = true) : commands_(commands) {}

    // The keys that byte completes, into keys; how many (0 to 2).
    std::size_t take(unsigned char byte, unsigned char (&keys)[2]);

    // For a wait that looks at the socket's next byte without taking it: true when the byte
    // completes a key, which is left in the socket for the read. Otherwise the byte is part of a
    // command, and the state moves past it: the caller must take it from the socket. An IAC
    // held from before that turns out to be the key 0xFF sets iac_key: that key is the caller's
    // to hold, before the byte.
    bool key_ahead(unsigned char byte, bool& iac_key);

    // key_ahead over a block of bytes looked at without taking them, up to the first byte that
    // completes a key: how many bytes before it are commands, which the caller must take from
    // the socket, whether a key came, and whether it is an IAC held from before (as key_ahead).
    struct Ahead {
        std::size_t commands = 0;
        bool key = false;
        bool iac_key = false;
    };
    Ahead ahead(const unsigned char* bytes, std::size_t size);

private:
    enum class State { data, command, option, subnegotiation, subnegotiation_iac };
    bool commands_ = true;
    State state_ = State::data;
    // Whether the last key was a CR; the commands between it and its NUL or LF do not count.
    bool after_cr_ = false;

    std::size_t data(unsigned char byte, unsigned char* keys);
};

// Hands bytes to send(const char*, std::size_t), which returns false to stop, with every 0xFF
// doubled: the way to a raw telnet connection. False when send did.
template <typename Send>
bool send_doubled(const char* bytes, std::size_t size, Send send) {
    while (size > 0) {
        const void* found = std::memchr(bytes, iac, size);
        const std::size_t piece =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) + 1 : size;
        if (!send(bytes, piece)) return false;
        if (found && !send(bytes + piece - 1, 1)) return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}

}  // namespace telnet
