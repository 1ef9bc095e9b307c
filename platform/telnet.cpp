// SPDX-License-Identifier: MIT
#include "platform/telnet.hpp"

namespace telnet {
namespace {

constexpr unsigned char cr = 13, lf = 10, nul = 0;
constexpr unsigned char se = 240, sb = 250, will = 251, dont = 254;
// Below this a byte after IAC is no command at all.
constexpr unsigned char first_command = 240;

}  // namespace

std::size_t Keys::data(unsigned char byte, unsigned char* keys) {
    if (byte == iac && commands_) {
        state_ = State::command;
        return 0;
    }
    const bool line_end = after_cr_ && (byte == nul || byte == lf);
    after_cr_ = byte == cr;
    if (line_end) return 0;
    keys[0] = byte;
    return 1;
}

bool Keys::key_ahead(unsigned char byte, bool& iac_key) {
    Keys after = *this;
    unsigned char keys[2];
    const std::size_t count = after.take(byte, keys);
    iac_key = count == 2;
    if (count > 0) {
        // The byte is read again by the wait's reader; only a held IAC is settled now.
        if (iac_key) *this = Keys{commands_};
        return true;
    }
    *this = after;
    return false;
}

Keys::Ahead Keys::ahead(const unsigned char* bytes, std::size_t size) {
    Ahead found;
    for (; found.commands < size; ++found.commands) {
        if (key_ahead(bytes[found.commands], found.iac_key)) {
            found.key = true;
            break;
        }
    }
    return found;
}

std::size_t Keys::take(unsigned char byte, unsigned char (&keys)[2]) {
    switch (state_) {
    case State::data:
        return data(byte, keys);
    case State::command:
        state_ = State::data;
        if (byte == iac || byte < first_command) {
            after_cr_ = false;
            keys[0] = iac;
            return byte == iac ? 1 : 1 + data(byte, keys + 1);
        }
        if (byte >= will && byte <= dont) state_ = State::option;
        if (byte == sb) state_ = State::subnegotiation;
        return 0;
    case State::option:
        state_ = State::data;
        return 0;
    case State::subnegotiation:
        if (byte == iac) state_ = State::subnegotiation_iac;
        return 0;
    case State::subnegotiation_iac:
        state_ = byte == se ? State::data : State::subnegotiation;
        return 0;
    }
    return 0;
}

}  // namespace telnet
