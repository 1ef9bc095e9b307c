// SPDX-License-Identifier: MIT
#include "platform/held_input.hpp"

#include <cstring>

namespace held_input {
namespace {

char bytes_held[512];
std::size_t next = 0;  // the next byte to take
std::size_t end = 0;   // one past the last held byte

}  // namespace

bool any() { return next < end; }

void clear() { next = end = 0; }

void hold(const void* bytes, std::size_t count) {
    if (!any()) clear();
    if (count > sizeof bytes_held - end) count = sizeof bytes_held - end;
    std::memcpy(bytes_held + end, bytes, count);
    end += count;
}

char* empty_for_read(std::size_t& most) {
    clear();
    if (most > sizeof bytes_held) most = sizeof bytes_held;
    return bytes_held;
}

void filled(std::size_t count) { end = count; }

int take() { return static_cast<unsigned char>(bytes_held[next++]); }

void unread(int byte) {
    if (next == 0) {
        const std::size_t kept = end < sizeof bytes_held ? end : sizeof bytes_held - 1;
        std::memmove(bytes_held + 1, bytes_held, kept);
        end = kept + 1;
        next = 1;
    }
    bytes_held[--next] = static_cast<char>(byte);
}

std::size_t take_line(char* into, std::size_t size) {
    std::size_t taken = 0;
    while (taken < size && any()) {
        const char byte = bytes_held[next++];
        into[taken++] = byte;
        if (byte == '\n') break;
    }
    return taken;
}

}  // namespace held_input
