// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 as RFC 3629 bounds it: which byte may lead a sequence, how many follow it, and what the
// byte after the lead may be, so that no overlong form, surrogate or code point beyond U+10FFFF
// passes. One decoder for the compile-time art, the import and the data-file scanner.

#include <cstddef>
#include <string_view>

namespace text {

// The bytes a UTF-8 sequence has after its lead byte: 0 for ASCII, -1 when the byte cannot lead.
constexpr int continuation_bytes(unsigned char lead) {
    if (lead < 0x80) return 0;
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

constexpr bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The range the byte right after `lead` must fall in; every later one is 0x80 to 0xBF.
struct ByteRange {
    unsigned char low, high;
};
constexpr ByteRange second_byte_range(unsigned char lead) {
    if (lead == 0xE0) return {0xA0, 0xBF};  // no overlong three-byte forms
    if (lead == 0xED) return {0x80, 0x9F};  // no surrogates
    if (lead == 0xF0) return {0x90, 0xBF};  // no overlong four-byte forms
    if (lead == 0xF4) return {0x80, 0x8F};  // nothing above U+10FFFF
    return {0x80, 0xBF};
}

constexpr char32_t not_a_character = 0xFFFFFFFF;

// Decodes the sequence at bytes[at] (size bytes in all) and moves at past it. A byte that cannot
// start a well-formed sequence gives not_a_character and moves at by one.
template <typename Byte>
constexpr char32_t decode_utf8(const Byte* bytes, std::size_t size, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const int following = continuation_bytes(lead);
    ++at;
    if (following == 0) return lead;
    if (following < 0 || size - at < static_cast<std::size_t>(following)) return not_a_character;
    const ByteRange second = second_byte_range(lead);
    char32_t character = lead & (0x3F >> following);
    for (int index = 1; index <= following; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[at + index - 1]);
        const ByteRange range = index == 1 ? second : ByteRange{0x80, 0xBF};
        if (byte < range.low || byte > range.high) return not_a_character;
        character = character << 6 | (byte & 0x3F);
    }
    at += static_cast<std::size_t>(following);
    return character;
}

// The character of exactly one whole sequence, or not_a_character.
template <typename Byte>
constexpr char32_t decode_one_utf8(const Byte* bytes, std::size_t size) {
    std::size_t at = 0;
    const char32_t character = size == 0 ? not_a_character : decode_utf8(bytes, size, at);
    return at == size ? character : not_a_character;
}

// One piece of a text that a log line shows: a well-formed UTF-8 sequence, or a single byte that
// starts none.
struct LogPiece {
    std::size_t size;
    // Whether a terminal would obey it rather than show it, so that the log shows '?' instead:
    // a C0 control or DEL, a C1 control (U+0080 to U+009F), or a byte 0x80 to 0x9F outside any
    // sequence, which a terminal of 8-bit characters takes as C1.
    bool control;
};

constexpr bool is_control_character(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// The piece at text[at], at < text.size().
constexpr LogPiece log_piece(std::string_view text, std::size_t at) {
    std::size_t next = at;
    const char32_t character = decode_utf8(text.data(), text.size(), next);
    if (character == not_a_character)
        return {1, is_control_character(static_cast<unsigned char>(text[at]))};
    return {next - at, is_control_character(character)};
}

namespace utf8_checks {
constexpr unsigned char e_acute[] = {0xC3, 0xA9}, overlong_nul[] = {0xE0, 0x80, 0x80},
                        surrogate[] = {0xED, 0xA0, 0x80}, beyond[] = {0xF4, 0x90, 0x80, 0x80};
static_assert(decode_one_utf8(e_acute, 2) == 0xE9);
static_assert(decode_one_utf8(overlong_nul, 3) == not_a_character);
static_assert(decode_one_utf8(surrogate, 3) == not_a_character);
static_assert(decode_one_utf8(beyond, 4) == not_a_character);
static_assert(decode_one_utf8(e_acute, 1) == not_a_character);
static_assert(log_piece("\xC2\x9B", 0).size == 2 && log_piece("\xC2\x9B", 0).control);
static_assert(log_piece("\xE2\x80\x9C", 0).size == 3 && !log_piece("\xE2\x80\x9C", 0).control);
static_assert(log_piece("\x9B", 0).size == 1 && log_piece("\x9B", 0).control);
static_assert(!log_piece("\xC3\xA9", 0).control && !log_piece("\xE9", 0).control);
}  // namespace utf8_checks

}  // namespace text
