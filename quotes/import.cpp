// SPDX-License-Identifier: MIT
#include "quotes/import.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace quotes {
namespace {

constexpr unsigned char backspace = '\b';

constexpr unsigned char rotate13(unsigned char byte) {
    if (text::is_lower(byte)) return static_cast<unsigned char>('a' + (byte - 'a' + 13) % 26);
    if (text::is_upper(byte)) return static_cast<unsigned char>('A' + (byte - 'A' + 13) % 26);
    return byte;
}

// The no-break space and the other spaces of Unicode, which import as blanks. CP437 would keep
// the no-break space as 0xFF, which colour shifting leaves out, running the words together.
constexpr bool is_space(char32_t character) {
    return character == 0xA0 || character == 0x1680 ||
           (character >= 0x2000 && character <= 0x200A) || character == 0x202F ||
           character == 0x205F || character == 0x3000;
}

// Characters that transliterate to a '?' of their own: any other '?' out of the conversion is
// its stand-in for a character without a glyph.
constexpr bool is_question_mark(char32_t character) {
    return character == 0xFE16 || character == 0xFE56 || character == 0xFF1F;
}

// ASCII letters and CP437's others.
constexpr bool is_letter(unsigned char byte) { return text::is_letter(byte) || byte >= 0x80; }

// The glyphs CP437 has at the control bytes 0x01 to 0x1F, and ⌂ at 0x7F. A terminal acts on
// those bytes instead of showing them, so the glyphs cannot reach a caller.
constexpr char32_t control_glyphs[32] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t house = 0x2302;

// The control byte where CP437 has the character's glyph, or 0.
constexpr unsigned char control_byte_of(char32_t character) {
    if (character == house) return 0x7F;
    for (unsigned char byte = 1; byte < 0x20; ++byte)
        if (control_glyphs[byte] == character) return byte;
    return 0;
}
static_assert(control_byte_of(0xB6) == 0x14 && control_byte_of(0xA7) == 0x15);  // ¶, §
static_assert(control_byte_of('?') == 0 && control_byte_of(0) == 0);

// What a byte iconv cannot read goes on as: no UTF-8 holds it, so it becomes a counted '?'.
constexpr unsigned char undecodable_byte = 0xFF;

}  // namespace

bool iconv_knows(const char* name) {
    const charset::Conversion converter = charset::open("UTF-8", name);
    if (converter == nullptr) return false;
    charset::close(converter);
    return true;
}

Importer::Importer(bool rot13, ImportEvents events, const char* from, int max_lines)
    : rot13_(rot13),
      events_(events),
      from_(from),
      decoder_(from ? charset::open("UTF-8", from) : nullptr),
      exact_(charset::open("CP437", "UTF-8")),
      converter_(charset::open("CP437//TRANSLIT", "UTF-8")),
      max_lines_(std::clamp(max_lines, 1, most_entry_lines)) {}

Importer::~Importer() {
    for (charset::Conversion converter : {decoder_, exact_, converter_})
        charset::close(converter);
}

void Importer::feed(const unsigned char* data, std::size_t size) {
    if (decoder_ == nullptr) {
        feed_utf8(data, size);
        return;
    }
    while (size > 0) {
        const std::size_t room = std::min(size, sizeof undecoded_ - undecoded_size_);
        std::memcpy(undecoded_ + undecoded_size_, data, room);
        undecoded_size_ += room;
        data += room;
        size -= room;
        decode(false);
    }
}

// The input held in undecoded_ to UTF-8, for feed_utf8. An incomplete character at the end waits
// for the next feed; at the file's end it cannot be read either.
void Importer::decode(bool file_ends) {
    char* in = reinterpret_cast<char*>(undecoded_);
    std::size_t in_left = undecoded_size_;
    char out[4096];
    const auto send = [&](const char* out_at) {
        feed_utf8(reinterpret_cast<const unsigned char*>(out),
                  static_cast<std::size_t>(out_at - out));
    };
    while (in_left > 0) {
        char* out_at = out;
        std::size_t out_left = sizeof out;
        const std::size_t result = charset::convert(decoder_, &in, &in_left, &out_at, &out_left);
        const int error = errno;
        send(out_at);
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        if (error == EINVAL && !file_ends && in_left < 16) break;
        feed_utf8(&undecodable_byte, 1);
        ++in;
        --in_left;
    }
    std::memmove(undecoded_, in, in_left);
    undecoded_size_ = in_left;
    if (file_ends) {
        // The end of a shifted state, and a fresh start for the next file.
        char* out_at = out;
        std::size_t out_left = sizeof out;
        charset::convert(decoder_, nullptr, nullptr, &out_at, &out_left);
        send(out_at);
        charset::convert(decoder_, nullptr, nullptr, nullptr, nullptr);
    }
}

// UTF-8 input: line ends and separators.
void Importer::feed_utf8(const unsigned char* data, std::size_t size) {
    for (std::size_t at = 0; at < size; ++at) {
        const unsigned char byte = data[at];
        // DOS line ends become LF; a carriage return has no place in a quote.
        if (byte == '\r') continue;
        if (percent_held_) {
            percent_held_ = false;
            if (byte == '\n') {
                end_entry();
                line_start_ = true;
                entry_line_ = ++input_line_;
                continue;
            }
            take('%');
        } else if (line_start_ && byte == '%') {
            percent_held_ = true;
            line_start_ = false;
            continue;
        }
        line_start_ = byte == '\n';
        take(byte);
        if (byte == '\n') ++input_line_;
    }
}

void Importer::end_file() {
    if (decoder_ != nullptr) decode(true);
    // A '%' alone on the last line, without its line end, separates nothing from nothing.
    percent_held_ = false;
    end_entry();
    line_start_ = true;
    input_line_ = entry_line_ = 1;
    warned_undecodable_ = warned_lost_[0] = warned_lost_[1] = false;
}

// One input byte: rot13, then gathered into characters.
void Importer::take(unsigned char byte) {
    if (rot13_) byte = rotate13(byte);
    if (sequence_needed_ > 0 && text::is_continuation(byte)) {
        sequence_[sequence_size_++] = byte;
        if (--sequence_needed_ == 0) {
            take_character(sequence_, sequence_size_);
            sequence_size_ = 0;
        }
        return;
    }
    if (sequence_size_ > 0) {
        // Cut short: the conversion marks it.
        take_character(sequence_, sequence_size_);
        sequence_size_ = sequence_needed_ = 0;
    }
    const int continuation = text::continuation_bytes(byte);
    if (continuation > 0) {
        sequence_[0] = byte;
        sequence_size_ = 1;
        sequence_needed_ = continuation;
    } else {
        take_character(&byte, 1);
    }
}

// Overstrikes: "X\bY" shows Y, except that an underscore only underlines what it strikes.
void Importer::take_character(const unsigned char* bytes, int size) {
    const bool single = size == 1;
    if (single && bytes[0] == backspace) {
        if (pending_size_ > 0) struck_ = true;
        return;
    }
    if (single && bytes[0] == '\n') {
        flush_character();
        struck_ = false;
        convert(bytes, size);
        return;
    }
    if (struck_) {
        struck_ = false;
        const bool underline = single && bytes[0] == '_';
        const bool pending_underline = pending_size_ == 1 && pending_[0] == '_';
        if (underline && !pending_underline) return;
    } else {
        flush_character();
    }
    std::copy(bytes, bytes + size, pending_);
    pending_size_ = size;
}

void Importer::flush_character() {
    if (pending_size_ > 0) convert(pending_, pending_size_);
    pending_size_ = 0;
}

namespace {

// One character in the conversion's CP437 form: true when it was converted whole, the bytes in out.
bool convert_one(charset::Conversion converter, const unsigned char* bytes, int size, char (&out)[64],
                 std::size_t& out_size) {
    char in[4];
    std::size_t in_left = static_cast<std::size_t>(size);
    std::memcpy(in, bytes, in_left);
    char* in_at = in;
    char* out_at = out;
    std::size_t out_left = sizeof out;
    const std::size_t converted = charset::convert(converter, &in_at, &in_left, &out_at, &out_left);
    charset::convert(converter, nullptr, nullptr, nullptr, nullptr);
    out_size = static_cast<std::size_t>(out_at - out);
    return converted != static_cast<std::size_t>(-1) && in_left == 0;
}

}  // namespace

// One character to CP437: its own glyph, or else its nearest form; what has neither becomes
// '?', as does what is not UTF-8.
void Importer::convert(const unsigned char* bytes, int size) {
    if (size == 1 && bytes[0] < 0x80) {
        put(bytes[0]);
        return;
    }
    const char32_t character = text::decode_one_utf8(bytes, static_cast<std::size_t>(size));
    if (character == text::not_a_character) {
        if (!warned_undecodable_ && events_.undecodable)
            events_.undecodable(input_line_);
        warned_undecodable_ = true;
        ++undecodable_;
        // Most likely a letter of another charset.
        put_stand_in(true);
        return;
    }
    if (is_space(character)) {
        put(' ');
        return;
    }
    char out[64];
    std::size_t out_size = 0;
    const bool exact = convert_one(exact_, bytes, size, out, out_size);
    if (!exact) {
        const bool converted = convert_one(converter_, bytes, size, out, out_size);
        const bool stand_in = out_size == 1 && out[0] == '?' && !is_question_mark(character);
        if (!converted || stand_in) {
            lose(character);
            return;
        }
        ++transliterated_;
    }
    for (std::size_t at = 0; at < out_size; ++at) put(static_cast<unsigned char>(out[at]));
}

// A character that CP437 cannot show: a '?', counted by why.
void Importer::lose(char32_t character) {
    const unsigned char control_byte = control_byte_of(character);
    ++(control_byte ? control_glyph_ : no_glyph_);
    Lost& first = first_lost_[control_byte ? 1 : 0];
    if (first.line == 0) first = {input_line_, character, control_byte};
    // The character type locale says which characters are letters; a symbol lost is no word lost.
    put_stand_in(std::iswalpha(static_cast<std::wint_t>(character)) != 0);
}

// One CP437 byte of the entry, where letters and digits make words.
void Importer::put(unsigned char byte) {
    if (is_letter(byte) || text::is_digit(byte)) {
        ++word_letters_;
        if (is_letter(byte)) ++letters_;
    } else {
        end_word();
    }
    place(byte);
}

// A '?' standing for a letter, which may leave a word without one, or for a symbol.
void Importer::put_stand_in(bool letter) {
    if (letter)
        ++word_stand_ins_;
    else
        end_word();
    place('?');
}

void Importer::end_word() {
    if (word_stand_ins_ > 0 && word_letters_ == 0 && lost_word_ == 0) lost_word_ = word_stand_ins_;
    word_letters_ = word_stand_ins_ = 0;
}

// The byte in the entry's text: tabs to 8-column stops, blanks at a line's end left out.
void Importer::place(unsigned char byte) {
    if (byte == '\n') {
        end_line();
        return;
    }
    if (byte == '\t') {
        const std::int64_t column = column_ + blanks_;
        blanks_ += (column / 8 + 1) * 8 - column;
        return;
    }
    if (byte == ' ') {
        ++blanks_;
        return;
    }
    if (byte == static_cast<unsigned char>(data_files::quote_mark)) has_mark_ = true;
    if (byte < 0x20 || byte == 0x7F) has_control_ = true;
    if (column_ == 0 && lines_ > 0) {
        // Empty lines inside the entry stay; those before its first line do not.
        for (; empty_lines_ > 0; --empty_lines_, ++lines_) store('\n');
    }
    empty_lines_ = 0;
    for (; blanks_ > 0; --blanks_, ++column_) store(' ');
    store(static_cast<char>(byte));
    ++column_;
}

void Importer::end_line() {
    blanks_ = 0;
    if (column_ == 0) {
        if (lines_ > 0) ++empty_lines_;
        return;
    }
    store('\n');
    ++lines_;
    widest_ = std::max(widest_, column_);
    column_ = 0;
}

void Importer::store(char byte) {
    // An entry that outgrows the buffer is too wide or too tall to keep.
    if (text_size_ < sizeof text_) text_[text_size_++] = byte;
}

void Importer::end_entry() {
    if (sequence_size_ > 0) take_character(sequence_, sequence_size_);
    sequence_size_ = sequence_needed_ = 0;
    flush_character();
    struck_ = false;
    end_word();
    if (column_ > 0 || blanks_ > 0) end_line();

    if (lines_ > 0) {
        ++counts_.entries;
        DroppedEntry dropped{entry_line_, DropReason::mark, 0, 0};
        if (drops(dropped)) {
            ++counts_.dropped[static_cast<int>(dropped.reason)];
            if (events_.dropped) events_.dropped(dropped);
        } else {
            keep();
        }
    }
    text_size_ = 0;
    column_ = blanks_ = lines_ = empty_lines_ = widest_ = 0;
    has_mark_ = has_control_ = false;
    letters_ = transliterated_ = no_glyph_ = control_glyph_ = undecodable_ = 0;
    lost_word_ = 0;
    first_lost_[0] = first_lost_[1] = {};
}

// Whether the entry ends here, and why: the first reason that applies.
bool Importer::drops(DroppedEntry& dropped) const {
    // A caller cannot read an entry whose letters are mostly the stand-ins.
    const std::int64_t stand_ins = no_glyph_ + control_glyph_ + undecodable_;
    const std::int64_t letters = letters_ + stand_ins;
    if (has_mark_) {
        dropped.reason = DropReason::mark;
    } else if (has_control_) {
        dropped.reason = DropReason::control;
    } else if (widest_ > screen_layout::max_columns) {
        dropped.reason = DropReason::wide;
        dropped.value = widest_;
    } else if (lines_ > max_lines_) {
        dropped.reason = DropReason::tall;
        dropped.value = lines_;
    } else if (stand_ins * 2 > letters) {
        dropped.reason = DropReason::unreadable;
        dropped.value = stand_ins;
        dropped.letters = letters;
    } else if (lost_word_ > 0) {
        dropped.reason = DropReason::lost_word;
        dropped.value = lost_word_;
    } else {
        return false;
    }
    return true;
}

void Importer::keep() {
    counts_.transliterated += transliterated_;
    counts_.no_glyph += no_glyph_;
    counts_.control_glyph += control_glyph_;
    counts_.undecodable += undecodable_;
    for (int kind = 0; kind < 2; ++kind) {
        const Lost& first = first_lost_[kind];
        if (first.line == 0 || warned_lost_[kind]) continue;
        warned_lost_[kind] = true;
        if (events_.no_glyph) events_.no_glyph(first.line, first.character, first.control_byte);
    }
    if (++counts_.kept == 1) {
        held_[0] = data_files::quote_mark;
        held_[1] = '\n';
        std::copy(text_, text_ + text_size_, held_ + 2);
        held_size_ = text_size_ + 2;
        return;
    }
    if (counts_.kept == 2) write(held_, held_size_);
    const char opening[] = {data_files::quote_mark, '\n'};
    write(opening, sizeof opening);
    write(text_, text_size_);
}

void Importer::write(const char* bytes, std::size_t size) {
    if (events_.write) events_.write(bytes, size);
}

ImportCounts Importer::finish() { return counts_; }

}  // namespace quotes
