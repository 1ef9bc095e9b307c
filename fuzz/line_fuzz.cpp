// SPDX-License-Identifier: MIT
// The caller's line on a socket (platform/console.cpp) over a simulated socket and clock in place
// of the system calls, against a plain reference decoder of telnet keys: every key in order, a
// key left in the socket for the read whenever a wait says one is there (the look-ahead), no
// byte taken past it, and every wait that gives up ending at its deadline, however the bytes
// arrive.
//
// Input: byte 0 picks telnet (bit 0: raw, else the board did the telnet work) and each wait's
// time (bits 1-7, in ms). The rest is arrivals: a length byte (low 6 bits, the bytes that come)
// and a gap byte (ms before they come), then the bytes, over and over.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/line_system.hpp"

namespace {

// The simulated socket: bytes that arrive at given moments, of which `taken` are taken.
struct Arrival {
    std::int64_t at;
    std::size_t end;  // the stream's length once it has come
};
std::string stream;
std::vector<Arrival> arrivals;
std::size_t taken = 0;
std::int64_t now = 0;

std::size_t arrived() {
    std::size_t end = 0;
    for (const Arrival& arrival : arrivals)
        if (arrival.at <= now) end = arrival.end;
    return end;
}

bool all_arrived() { return arrivals.empty() || arrivals.back().at <= now; }

// Moves the clock to the next arrival within wait_ms (negative: whenever), or by wait_ms.
void advance(int wait_ms) {
    for (const Arrival& arrival : arrivals) {
        if (arrival.at <= now) continue;
        if (wait_ms < 0 || arrival.at <= now + wait_ms) {
            now = arrival.at;
            return;
        }
        break;
    }
    if (wait_ms > 0) now += wait_ms;
}

// What a telnet client's bytes give as keys, with the index of the byte that completes each.
struct Key {
    unsigned char key;
    std::size_t completed_by;
};

std::vector<Key> reference_keys(const std::string& bytes, bool commands) {
    enum { data, command, option, subnegotiation, subnegotiation_iac } state = data;
    bool after_cr = false;
    std::vector<Key> keys;
    const auto as_data = [&](unsigned char byte, std::size_t at) {
        const bool line_end = after_cr && (byte == 0 || byte == '\n');
        after_cr = byte == '\r';
        if (!line_end) keys.push_back({byte, at});
    };
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (state == data) {
            if (commands && byte == 0xFF)
                state = command;
            else
                as_data(byte, at);
        } else if (state == command) {
            state = data;
            if (byte == 0xFF || byte < 240) {
                after_cr = false;
                keys.push_back({0xFF, at});
                if (byte != 0xFF) as_data(byte, at);
            } else if (byte >= 251) {
                state = option;
            } else if (byte == 250) {
                state = subnegotiation;
            }
        } else if (state == option) {
            state = data;
        } else if (state == subnegotiation) {
            if (byte == 0xFF) state = subnegotiation_iac;
        } else {
            state = byte == 240 ? data : subnegotiation;
        }
    }
    return keys;
}

}  // namespace

namespace monotonic_clock {
std::int64_t now_ms() { return now; }
}  // namespace monotonic_clock

namespace line_system {

console::Handle standard_handle(bool output) { return output ? 1 : 0; }
End open_end(console::Handle handle, bool as_socket) {
    return End{handle, as_socket ? Kind::socket : Kind::other};
}
void close_end(const End&) {}
void attached(const End&, const End&) {}
bool shows_ansi(const End&) { return true; }

Ready wait_readable(const End& in, int wait_ms) {
    if (in.kind != Kind::socket) return Ready::something;
    const std::int64_t until = wait_ms < 0 ? INT64_MAX : now + wait_ms;
    for (;;) {
        if (taken < arrived() || all_arrived()) return Ready::something;
        const std::int64_t before = now;
        // An arrival may bring no bytes: the wait goes on until its time.
        advance(wait_ms < 0 ? -1 : static_cast<int>(until - now));
        if (now >= until || now == before) break;
    }
    return taken < arrived() || all_arrived() ? Ready::something : Ready::nothing;
}

std::ptrdiff_t read(const End&, char* into, std::size_t size, Read how) {
    if (how == Read::key) size = 1;
    while (taken == arrived() && !all_arrived()) advance(-1);
    std::size_t count = 0;
    for (; count < size && taken < arrived(); ++count) into[count] = stream[taken++];
    return static_cast<std::ptrdiff_t>(count);
}

std::ptrdiff_t peek(const End&, char* into, std::size_t size) {
    if (taken == arrived()) return all_arrived() ? 0 : nothing_yet;
    std::size_t count = 0;
    for (; count < size && taken + count < arrived(); ++count) into[count] = stream[taken + count];
    return static_cast<std::ptrdiff_t>(count);
}

void take(const End&, std::size_t size) {
    fuzz::check(taken + size <= arrived(), "took bytes that never came");
    taken += size;
}

Wrote write(const End&, const char*, std::size_t size, int, std::size_t& written) {
    written = size;
    return Wrote::some;
}

void set_mode(const End&, Mode) {}
void restore_mode(bool) {}
void restore_all() {}
void say_at_once(std::string_view) {}
void shut_down_sending(const End&) {}
void wait_for_far_end(const End&, int) {}
void pause(int wait_ms) { now += wait_ms; }

}  // namespace line_system

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool raw = data[0] & 1;
    const int wait_ms = data[0] >> 1;
    stream.clear();
    arrivals.clear();
    taken = 0;
    now = 0;
    std::int64_t at = 0;
    for (std::size_t next = 1; next + 1 < size;) {
        const std::size_t length = data[next] & 0x3F;
        at += data[next + 1];
        next += 2;
        const std::size_t count = length < size - next ? length : size - next;
        stream.append(reinterpret_cast<const char*>(data + next), count);
        next += count;
        arrivals.push_back({at, stream.size()});
    }
    console::attach_socket(3, raw ? console::SocketTelnet::raw : console::SocketTelnet::board);
    const std::vector<Key> expected = reference_keys(stream, raw);

    std::size_t read = 0;  // keys read so far
    bool held_iac = false;  // the next key is an IAC the console holds
    for (int waits = 0; waits < 100000; ++waits) {
        const std::int64_t start = now;
        if (!console::key_waiting(wait_ms)) {
            fuzz::check(now >= start + wait_ms, "a wait gave up before its time");
            fuzz::check(now <= start + wait_ms + 1, "a wait gave up long after its time");
            // A wait of no time at all lets none pass: the next bytes must come some time.
            if (now == start) ++now;
            continue;
        }
        if (read < expected.size() && !held_iac)
            fuzz::check_equal(static_cast<long>(taken),
                              static_cast<long>(expected[read].completed_by),
                              "the bytes taken before a key that is waiting");
        const int key = console::read_key();
        if (key < 0) break;
        fuzz::check(read < expected.size(), "a key that the bytes do not hold");
        fuzz::check_equal(key, expected[read].key, "the key read");
        held_iac = read + 1 < expected.size() &&
                   expected[read + 1].completed_by == expected[read].completed_by;
        ++read;
    }
    fuzz::check_equal(static_cast<long>(read), static_cast<long>(expected.size()),
                      "the number of keys");
    console::attach_standard();
    return 0;
}
