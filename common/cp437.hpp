// SPDX-License-Identifier: MIT
#pragma once
// Code page 437 art. Banners and boxes are written as UTF-8 in source, so that they read like the
// screen they draw, and become single CP437 bytes at compile time: u8"┌──┐"_cp437 is four bytes.
// A glyph that has no CP437 byte stops the build.

#include <cstddef>
#include <string_view>

#include "text/utf8.hpp"

namespace cp437 {

// What each byte from 0x80 up shows on a PC screen, one row per byte. Bytes below 0x80 are ASCII
// and are sent as they are.
inline constexpr char32_t high_glyphs[128] = {
    U'Ç',  // 0x80 C cedilla
    U'ü',  // 0x81 u diaeresis
    U'é',  // 0x82 e acute
    U'â',  // 0x83 a circumflex
    U'ä',  // 0x84 a diaeresis
    U'à',  // 0x85 a grave
    U'å',  // 0x86 a ring
    U'ç',  // 0x87 c cedilla
    U'ê',  // 0x88 e circumflex
    U'ë',  // 0x89 e diaeresis
    U'è',  // 0x8A e grave
    U'ï',  // 0x8B i diaeresis
    U'î',  // 0x8C i circumflex
    U'ì',  // 0x8D i grave
    U'Ä',  // 0x8E A diaeresis
    U'Å',  // 0x8F A ring
    U'É',  // 0x90 E acute
    U'æ',  // 0x91 ae
    U'Æ',  // 0x92 AE
    U'ô',  // 0x93 o circumflex
    U'ö',  // 0x94 o diaeresis
    U'ò',  // 0x95 o grave
    U'û',  // 0x96 u circumflex
    U'ù',  // 0x97 u grave
    U'ÿ',  // 0x98 y diaeresis
    U'Ö',  // 0x99 O diaeresis
    U'Ü',  // 0x9A U diaeresis
    U'¢',  // 0x9B cent
    U'£',  // 0x9C pound
    U'¥',  // 0x9D yen
    U'₧',  // 0x9E peseta
    U'ƒ',  // 0x9F florin
    U'á',  // 0xA0 a acute
    U'í',  // 0xA1 i acute
    U'ó',  // 0xA2 o acute
    U'ú',  // 0xA3 u acute
    U'ñ',  // 0xA4 n tilde
    U'Ñ',  // 0xA5 N tilde
    U'ª',  // 0xA6 feminine ordinal
    U'º',  // 0xA7 masculine ordinal
    U'¿',  // 0xA8 inverted question mark
    U'⌐',  // 0xA9 reversed not
    U'¬',  // 0xAA not
    U'½',  // 0xAB one half
    U'¼',  // 0xAC one quarter
    U'¡',  // 0xAD inverted exclamation mark
    U'«',  // 0xAE left guillemet
    U'»',  // 0xAF right guillemet
    U'░',  // 0xB0 light shade
    U'▒',  // 0xB1 medium shade
    U'▓',  // 0xB2 dark shade
    U'│',  // 0xB3 light vertical
    U'┤',  // 0xB4 light vertical and left
    U'╡',  // 0xB5 vertical single and left double
    U'╢',  // 0xB6 vertical double and left single
    U'╖',  // 0xB7 down double and left single
    U'╕',  // 0xB8 down single and left double
    U'╣',  // 0xB9 double vertical and left
    U'║',  // 0xBA double vertical
    U'╗',  // 0xBB double down and left
    U'╝',  // 0xBC double up and left
    U'╜',  // 0xBD up double and left single
    U'╛',  // 0xBE up single and left double
    U'┐',  // 0xBF light down and left
    U'└',  // 0xC0 light up and right
    U'┴',  // 0xC1 light up and horizontal
    U'┬',  // 0xC2 light down and horizontal
    U'├',  // 0xC3 light vertical and right
    U'─',  // 0xC4 light horizontal
    U'┼',  // 0xC5 light vertical and horizontal
    U'╞',  // 0xC6 vertical single and right double
    U'╟',  // 0xC7 vertical double and right single
    U'╚',  // 0xC8 double up and right
    U'╔',  // 0xC9 double down and right
    U'╩',  // 0xCA double up and horizontal
    U'╦',  // 0xCB double down and horizontal
    U'╠',  // 0xCC double vertical and right
    U'═',  // 0xCD double horizontal
    U'╬',  // 0xCE double vertical and horizontal
    U'╧',  // 0xCF up single and horizontal double
    U'╨',  // 0xD0 up double and horizontal single
    U'╤',  // 0xD1 down single and horizontal double
    U'╥',  // 0xD2 down double and horizontal single
    U'╙',  // 0xD3 up double and right single
    U'╘',  // 0xD4 up single and right double
    U'╒',  // 0xD5 down single and right double
    U'╓',  // 0xD6 down double and right single
    U'╫',  // 0xD7 vertical double and horizontal single
    U'╪',  // 0xD8 vertical single and horizontal double
    U'┘',  // 0xD9 light up and left
    U'┌',  // 0xDA light down and right
    U'█',  // 0xDB full block
    U'▄',  // 0xDC lower half block
    U'▌',  // 0xDD left half block
    U'▐',  // 0xDE right half block
    U'▀',  // 0xDF upper half block
    U'α',  // 0xE0 alpha
    U'ß',  // 0xE1 sharp s
    U'Γ',  // 0xE2 capital gamma
    U'π',  // 0xE3 pi
    U'Σ',  // 0xE4 capital sigma
    U'σ',  // 0xE5 sigma
    U'µ',  // 0xE6 micro
    U'τ',  // 0xE7 tau
    U'Φ',  // 0xE8 capital phi
    U'Θ',  // 0xE9 capital theta
    U'Ω',  // 0xEA capital omega
    U'δ',  // 0xEB delta
    U'∞',  // 0xEC infinity
    U'φ',  // 0xED phi
    U'ε',  // 0xEE epsilon
    U'∩',  // 0xEF intersection
    U'≡',  // 0xF0 identical to
    U'±',  // 0xF1 plus-minus
    U'≥',  // 0xF2 greater than or equal
    U'≤',  // 0xF3 less than or equal
    U'⌠',  // 0xF4 top half integral
    U'⌡',  // 0xF5 bottom half integral
    U'÷',  // 0xF6 division
    U'≈',  // 0xF7 almost equal
    U'°',  // 0xF8 degree
    U'∙',  // 0xF9 bullet operator
    U'·',  // 0xFA middle dot
    U'√',  // 0xFB square root
    U'ⁿ',  // 0xFC superscript n
    U'²',  // 0xFD superscript two
    U'■',  // 0xFE black square
    U'\u00A0',  // 0xFF no-break space
};

// The glyph a byte shows: ASCII below 0x80, the table above from there.
constexpr char32_t glyph_of(unsigned char byte) {
    return byte < 0x80 ? char32_t{byte} : high_glyphs[byte - 0x80];
}

// The ASCII that stands for each byte from 0x80 up on a terminal without CP437 glyphs, one row
// per byte: letters as velmora-quotes import transliterates them (iconv's //TRANSLIT), lines as
// - | and +, shades and blocks as #, and for the rest the nearest look. Arrays, not pointers: a
// table of pointers would cost every run a relocation for each row at its start.
inline constexpr char ascii_stand_ins[128][5] = {
    "C",     // 0x80 Ç
    "u",     // 0x81 ü
    "e",     // 0x82 é
    "a",     // 0x83 â
    "a",     // 0x84 ä
    "a",     // 0x85 à
    "a",     // 0x86 å
    "c",     // 0x87 ç
    "e",     // 0x88 ê
    "e",     // 0x89 ë
    "e",     // 0x8A è
    "i",     // 0x8B ï
    "i",     // 0x8C î
    "i",     // 0x8D ì
    "A",     // 0x8E Ä
    "A",     // 0x8F Å
    "E",     // 0x90 É
    "ae",    // 0x91 æ
    "AE",    // 0x92 Æ
    "o",     // 0x93 ô
    "o",     // 0x94 ö
    "o",     // 0x95 ò
    "u",     // 0x96 û
    "u",     // 0x97 ù
    "y",     // 0x98 ÿ
    "O",     // 0x99 Ö
    "U",     // 0x9A Ü
    "c",     // 0x9B ¢
    "GBP",   // 0x9C £
    "JPY",   // 0x9D ¥
    "Pts",   // 0x9E ₧
    "f",     // 0x9F ƒ
    "a",     // 0xA0 á
    "i",     // 0xA1 í
    "o",     // 0xA2 ó
    "u",     // 0xA3 ú
    "n",     // 0xA4 ñ
    "N",     // 0xA5 Ñ
    "a",     // 0xA6 ª
    "o",     // 0xA7 º
    "?",     // 0xA8 ¿
    "-",     // 0xA9 ⌐
    "!",     // 0xAA ¬
    " 1/2",  // 0xAB ½
    " 1/4",  // 0xAC ¼
    "!",     // 0xAD ¡
    "<<",    // 0xAE «
    ">>",    // 0xAF »
    "#",     // 0xB0 ░
    "#",     // 0xB1 ▒
    "#",     // 0xB2 ▓
    "|",     // 0xB3 │
    "+",     // 0xB4 ┤
    "+",     // 0xB5 ╡
    "+",     // 0xB6 ╢
    "+",     // 0xB7 ╖
    "+",     // 0xB8 ╕
    "+",     // 0xB9 ╣
    "|",     // 0xBA ║
    "+",     // 0xBB ╗
    "+",     // 0xBC ╝
    "+",     // 0xBD ╜
    "+",     // 0xBE ╛
    "+",     // 0xBF ┐
    "+",     // 0xC0 └
    "+",     // 0xC1 ┴
    "+",     // 0xC2 ┬
    "+",     // 0xC3 ├
    "-",     // 0xC4 ─
    "+",     // 0xC5 ┼
    "+",     // 0xC6 ╞
    "+",     // 0xC7 ╟
    "+",     // 0xC8 ╚
    "+",     // 0xC9 ╔
    "+",     // 0xCA ╩
    "+",     // 0xCB ╦
    "+",     // 0xCC ╠
    "-",     // 0xCD ═
    "+",     // 0xCE ╬
    "+",     // 0xCF ╧
    "+",     // 0xD0 ╨
    "+",     // 0xD1 ╤
    "+",     // 0xD2 ╥
    "+",     // 0xD3 ╙
    "+",     // 0xD4 ╘
    "+",     // 0xD5 ╒
    "+",     // 0xD6 ╓
    "+",     // 0xD7 ╫
    "+",     // 0xD8 ╪
    "+",     // 0xD9 ┘
    "+",     // 0xDA ┌
    "#",     // 0xDB █
    "#",     // 0xDC ▄
    "#",     // 0xDD ▌
    "#",     // 0xDE ▐
    "#",     // 0xDF ▀
    "a",     // 0xE0 α
    "ss",    // 0xE1 ß
    "G",     // 0xE2 Γ
    "pi",    // 0xE3 π
    "S",     // 0xE4 Σ
    "s",     // 0xE5 σ
    "u",     // 0xE6 µ
    "t",     // 0xE7 τ
    "F",     // 0xE8 Φ
    "Th",    // 0xE9 Θ
    "O",     // 0xEA Ω
    "d",     // 0xEB δ
    "oo",    // 0xEC ∞
    "f",     // 0xED φ
    "e",     // 0xEE ε
    "n",     // 0xEF ∩
    "=",     // 0xF0 ≡
    "+-",    // 0xF1 ±
    ">=",    // 0xF2 ≥
    "<=",    // 0xF3 ≤
    "|",     // 0xF4 ⌠
    "|",     // 0xF5 ⌡
    "/",     // 0xF6 ÷
    "~",     // 0xF7 ≈
    "o",     // 0xF8 °
    ".",     // 0xF9 ∙
    ".",     // 0xFA ·
    "v",     // 0xFB √
    "n",     // 0xFC ⁿ
    "2",     // 0xFD ²
    "#",     // 0xFE ■
    " ",     // 0xFF no-break space
};

// The ASCII that stands for a byte from 0x80 up.
constexpr std::string_view ascii_stand_in(unsigned char byte) { return ascii_stand_ins[byte - 0x80]; }

static_assert(ascii_stand_in(0x82) == "e" && ascii_stand_in(0xC4) == "-");   // é ─
static_assert(ascii_stand_in(0xDA) == "+" && ascii_stand_in(0xE1) == "ss");  // ┌ ß

// The UTF-8 form of each glyph from 0x80 up, made from the table above at compile time, for
// terminals that speak UTF-8.
struct Utf8Glyph {
    char bytes[4];
    unsigned char size;
    constexpr std::string_view view() const { return {bytes, size}; }
};

constexpr Utf8Glyph encode_utf8(char32_t glyph) {
    Utf8Glyph encoded{};
    if (glyph < 0x800) {
        encoded.bytes[0] = static_cast<char>(0xC0 | (glyph >> 6));
        encoded.bytes[1] = static_cast<char>(0x80 | (glyph & 0x3F));
        encoded.size = 2;
    } else {
        // Every glyph of the table lies below U+10000.
        encoded.bytes[0] = static_cast<char>(0xE0 | (glyph >> 12));
        encoded.bytes[1] = static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        encoded.bytes[2] = static_cast<char>(0x80 | (glyph & 0x3F));
        encoded.size = 3;
    }
    return encoded;
}

struct Utf8Table {
    Utf8Glyph glyphs[128];
};

constexpr Utf8Table make_utf8_table() {
    Utf8Table table{};
    for (unsigned index = 0; index < 128; ++index) table.glyphs[index] = encode_utf8(high_glyphs[index]);
    return table;
}

inline constexpr Utf8Table high_glyphs_utf8 = make_utf8_table();

static_assert(high_glyphs_utf8.glyphs[0xC4 - 0x80].view() == "\xE2\x94\x80");  // ─ U+2500
static_assert(high_glyphs_utf8.glyphs[0x80 - 0x80].view() == "\xC3\x87");      // Ç U+00C7

// Deliberately not constexpr: reaching it while a literal is converted stops the build.
inline void glyph_has_no_cp437_byte() {}
inline void source_text_is_not_utf8() {}

// The CP437 byte that shows code point `glyph`.
consteval unsigned char byte_of(char32_t glyph) {
    if (glyph < 0x80) return static_cast<unsigned char>(glyph);
    for (unsigned index = 0; index < 128; ++index)
        if (high_glyphs[index] == glyph) return static_cast<unsigned char>(0x80 + index);
    glyph_has_no_cp437_byte();
    return 0;
}

// Decodes one UTF-8 sequence of the source text at source[at], advancing at past it.
consteval char32_t next_glyph(const char8_t* source, std::size_t length, std::size_t& at) {
    const char32_t glyph = text::decode_utf8(source, length, at);
    if (glyph == text::not_a_character) source_text_is_not_utf8();
    return glyph;
}

consteval std::size_t glyph_count(const char8_t* text, std::size_t length) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < length; ++count) next_glyph(text, length, at);
    return count;
}

// A CP437 byte string of exactly N bytes, built at compile time; NUL-terminated for C interfaces.
template <std::size_t N>
struct Art {
    char bytes[N + 1]{};
    static constexpr std::size_t size = N;
    constexpr std::string_view view() const { return {bytes, N}; }
    constexpr operator std::string_view() const { return view(); }
};

// Holds a u8 string literal as a template argument, so its converted length is a constant.
template <std::size_t N>
struct Utf8Literal {
    char8_t text[N]{};
    consteval Utf8Literal(const char8_t (&literal)[N]) {
        for (std::size_t at = 0; at < N; ++at) text[at] = literal[at];
    }
    static constexpr std::size_t length = N - 1;
};

// Pieces in output order, as the art tables list them.
template <std::size_t A, std::size_t B>
consteval Art<A + B> operator+(const Art<A>& first, const Art<B>& second) {
    Art<A + B> joined;
    for (std::size_t at = 0; at < A; ++at) joined.bytes[at] = first.bytes[at];
    for (std::size_t at = 0; at < B; ++at) joined.bytes[A + at] = second.bytes[at];
    return joined;
}

// A run of one piece: repeat<80>(u8"─"_cp437) is 80 × ─.
template <std::size_t Count, std::size_t N>
consteval Art<Count * N> repeat(const Art<N>& piece) {
    Art<Count * N> run;
    for (std::size_t copy = 0; copy < Count; ++copy)
        for (std::size_t at = 0; at < N; ++at) run.bytes[copy * N + at] = piece.bytes[at];
    return run;
}

// Count blanks.
template <std::size_t Count>
consteval Art<Count> blanks() {
    Art<Count> run;
    for (std::size_t at = 0; at < Count; ++at) run.bytes[at] = ' ';
    return run;
}

namespace literals {

template <Utf8Literal Literal>
consteval auto operator""_cp437() {
    Art<glyph_count(Literal.text, Literal.length)> art;
    std::size_t out = 0;
    for (std::size_t at = 0; at < Literal.length;)
        art.bytes[out++] = static_cast<char>(byte_of(next_glyph(Literal.text, Literal.length, at)));
    return art;
}

}  // namespace literals

static_assert(literals::operator""_cp437<u8"─">().bytes[0] == '\xC4');
static_assert(literals::operator""_cp437<u8"┌┐└┘">().view() == "\xDA\xBF\xC0\xD9");
static_assert(literals::operator""_cp437<u8"═│▀█▄">().view() == "\xCD\xB3\xDF\xDB\xDC");

}  // namespace cp437
