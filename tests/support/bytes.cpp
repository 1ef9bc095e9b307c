// SPDX-License-Identifier: MIT
#include "tests/support/bytes.hpp"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "common/cp437.hpp"

namespace support {
namespace {

// One thing a reader sees: a glyph, a named control byte or a whole escape sequence.
struct Token {
    std::size_t offset;
    std::size_t size;
    std::string text;
};

constexpr const char* control_names[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF", "VT", "FF", "CR", "SO",
    "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS",
    "RS", "US"};

std::string named(std::string_view name) { return "\u27E8" + std::string(name) + "\u27E9"; }

std::string hex(unsigned char byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return named(text);
}

// The name of a control sequence's final byte, where it is one the programs send.
std::string sequence_name(char final, bool private_mode) {
    if (private_mode) return final == 'h' ? "DECSET ?" : final == 'l' ? "DECRST ?" : "CSI ?";
    switch (final) {
    case 'm': return "SGR";
    case 'H': case 'f': return "CUP";
    case 'J': return "ED";
    case 'K': return "EL";
    case 'A': return "CUU";
    case 'B': return "CUD";
    case 'C': return "CUF";
    case 'D': return "CUB";
    case 's': return "SCP";
    case 'u': return "RCP";
    case 'n': return "DSR";
    default: return std::string("CSI ") + final;
    }
}

// The escape sequence ESC [ parameters final at `at`, or 0 bytes when there is none whole.
std::size_t control_sequence(std::string_view bytes, std::size_t at, std::string& text) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') return 0;
    std::size_t end = at + 2;
    const bool private_mode = end < bytes.size() && bytes[end] == '?';
    if (private_mode) ++end;
    const std::size_t parameters = end;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
    if (end >= bytes.size() || bytes[end] < 0x40 || bytes[end] > 0x7E) return 0;
    const std::string_view values = bytes.substr(parameters, end - parameters);
    std::string name = sequence_name(bytes[end], private_mode);
    if (!values.empty()) name += (private_mode ? "" : " ") + std::string(values);
    text = named(name);
    return end + 1 - at;
}

// The length of the whole UTF-8 sequence at `at`, or 0 when it is none.
std::size_t utf8_sequence(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (size == 0 || at + size > bytes.size()) return 0;
    for (std::size_t next = at + 1; next < at + size; ++next)
        if ((static_cast<unsigned char>(bytes[next]) & 0xC0) != 0x80) return 0;
    return size;
}

Token token_at(std::string_view bytes, std::size_t at, Charset charset) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    Token token{at, 1, {}};
    if (byte == 0x1B) {
        const std::size_t size = control_sequence(bytes, at, token.text);
        if (size) token.size = size;
        else token.text = named("ESC");
    } else if (byte < 0x20) {
        token.text = named(control_names[byte]);
    } else if (byte == 0x7F) {
        token.text = named("DEL");
    } else if (byte < 0x80) {
        token.text = std::string(1, static_cast<char>(byte));
    } else if (charset == Charset::utf8) {
        const std::size_t size = utf8_sequence(bytes, at);
        token.size = size ? size : 1;
        token.text = size ? std::string(bytes.substr(at, size)) : hex(byte);
    } else if (byte == 0xFF) {
        token.text = hex(byte);  // a no-break space, which shows nothing
    } else {
        token.text = std::string(cp437::encode_utf8(cp437::glyph_of(byte)).view());
    }
    return token;
}

std::vector<Token> tokens_of(std::string_view bytes, Charset charset) {
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < bytes.size(); at += tokens.back().size)
        tokens.push_back(token_at(bytes, at, charset));
    return tokens;
}

// The tokens that touch the bytes from..to, with the one holding byte `mark` marked.
std::string window(std::string_view bytes, std::size_t from, std::size_t to, std::size_t mark,
                   Charset charset) {
    std::string shown = from > 0 ? "\u2026" : "";
    for (const Token& token : tokens_of(bytes, charset)) {
        if (token.offset + token.size <= from || token.offset >= to) continue;
        if (mark >= token.offset && mark < token.offset + token.size) shown += "\u25B6";
        shown += token.text;
    }
    if (mark >= bytes.size()) shown += "\u25B6" + named("end");
    else if (to < bytes.size()) shown += "\u2026";
    return shown;
}

}  // namespace

std::string readable(std::string_view bytes, Charset charset) {
    std::string shown;
    for (const Token& token : tokens_of(bytes, charset)) shown += token.text;
    return shown;
}

testing::AssertionResult same_bytes(std::string_view expected, std::string_view seen,
                                    Charset charset) {
    if (expected == seen) return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < seen.size() && expected[at] == seen[at]) ++at;
    constexpr std::size_t context = 40;
    const std::size_t from = at > context ? at - context : 0;
    return testing::AssertionFailure()
           << "the bytes differ first at byte " << at << " (" << expected.size()
           << " expected, " << seen.size() << " seen); around it, \u25B6 marking it:\n"
           << "  expected: " << window(expected, from, at + context, at, charset) << "\n"
           << "  seen:     " << window(seen, from, at + context, at, charset) << "\n";
}

}  // namespace support
