#include "quotes/import.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quotes {
namespace {

constexpr unsigned char backspace = '\b';

constexpr unsigned char rotate13(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>('a' + (byte - 'a' + 13) % 26);
    if (byte >= 'A' && byte <= 'Z') return static_cast<unsigned char>('A' + (byte - 'A' + 13) % 26);
    return byte;
}

// The bytes a UTF-8 sequence has after its lead byte, or -1 when the byte cannot lead one.
constexpr int continuation_bytes(unsigned char lead) {
    if (lead < 0x80) return 0;
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

constexpr bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

constexpr char32_t not_a_character = 0xFFFFFFFF;

// The character a whole UTF-8 sequence stands for, or not_a_character for a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate or what lies beyond Unicode.
constexpr char32_t decode_utf8(const unsigned char* bytes, int size) {
    if (continuation_bytes(bytes[0]) != size - 1 || size < 2) return not_a_character;
    char32_t character = bytes[0] & (0x7F >> size);
    for (int at = 1; at < size; ++at) {
        if (!is_continuation(bytes[at])) return not_a_character;
        character = character << 6 | (bytes[at] & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < least[size] || character > 0x10FFFF) return not_a_character;
    if (character >= 0xD800 && character <= 0xDFFF) return not_a_character;
    return character;
}
constexpr unsigned char e_acute[] = {0xC3, 0xA9}, overlong_nul[] = {0xE0, 0x80, 0x80};
static_assert(decode_utf8(e_acute, 2) == 0xE9);
static_assert(decode_utf8(overlong_nul, 3) == not_a_character);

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

constexpr bool is_letter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0x80;
}

// What a byte iconv cannot read goes on as: no UTF-8 holds it, so it becomes a counted '?'.
constexpr unsigned char undecodable_byte = 0xFF;

}  // namespace

Importer::Importer(bool rot13, ImportEvents events, const char* from)
    : rot13_(rot13),
      events_(events),
      from_(from),
      decoder_(from ? charset::open("UTF-8", from) : nullptr),
      converter_(charset::open("CP437//TRANSLIT", "UTF-8")) {}

Importer::~Importer() {
    charset::close(decoder_);
    charset::close(converter_);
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
    warned_undecodable_ = warned_no_glyph_ = false;
}

// One input byte: rot13, then gathered into characters.
void Importer::take(unsigned char byte) {
    if (rot13_) byte = rotate13(byte);
    if (sequence_needed_ > 0 && is_continuation(byte)) {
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
    const int continuation = continuation_bytes(byte);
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

// One character to CP437: what has no CP437 form, even transliterated, becomes '?', as does what
// is not UTF-8.
void Importer::convert(const unsigned char* bytes, int size) {
    if (size == 1 && bytes[0] < 0x80) {
        put(bytes[0]);
        return;
    }
    const char32_t character = decode_utf8(bytes, size);
    if (character == not_a_character) {
        if (!warned_undecodable_ && events_.undecodable)
            events_.undecodable(events_.context, input_line_);
        warned_undecodable_ = true;
        ++undecodable_;
        put('?');
        return;
    }
    if (is_space(character)) {
        put(' ');
        return;
    }
    char in[4];
    std::size_t in_left = static_cast<std::size_t>(size);
    std::memcpy(in, bytes, in_left);
    char out[64];
    char* in_at = in;
    char* out_at = out;
    std::size_t out_left = sizeof out;
    const std::size_t converted = charset::convert(converter_, &in_at, &in_left, &out_at, &out_left);
    charset::convert(converter_, nullptr, nullptr, nullptr, nullptr);
    const bool stand_in = out_at - out == 1 && out[0] == '?' && !is_question_mark(character);
    if (converted == static_cast<std::size_t>(-1) || in_left > 0 || stand_in) {
        if (no_glyph_++ == 0) {
            no_glyph_line_ = input_line_;
            no_glyph_character_ = character;
        }
        put('?');
        return;
    }
    for (const char* at = out; at < out_at; ++at) put(static_cast<unsigned char>(*at));
}

// One CP437 byte of the entry: tabs to 8-column stops, blanks at a line's end left out.
void Importer::put(unsigned char byte) {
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
    if (is_letter(byte)) ++letters_;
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
    if (column_ > 0 || blanks_ > 0) end_line();

    if (lines_ > 0) {
        ++counts_.entries;
        // A caller cannot read an entry whose letters are mostly the stand-ins.
        const std::int64_t stand_ins = no_glyph_ + undecodable_;
        const std::int64_t letters = letters_ + stand_ins;
        DroppedEntry dropped{entry_line_, DropReason::mark, 0, 0};
        bool drop = true;
        if (has_mark_) {
            dropped.reason = DropReason::mark;
        } else if (has_control_) {
            dropped.reason = DropReason::control;
        } else if (widest_ > screen_layout::max_columns) {
            dropped.reason = DropReason::wide;
            dropped.value = widest_;
        } else if (lines_ > max_entry_lines) {
            dropped.reason = DropReason::tall;
            dropped.value = lines_;
        } else if (stand_ins * 2 > letters) {
            dropped.reason = DropReason::unreadable;
            dropped.value = stand_ins;
            dropped.letters = letters;
        } else {
            drop = false;
        }
        if (drop) {
            ++counts_.dropped[static_cast<int>(dropped.reason)];
            if (events_.dropped) events_.dropped(events_.context, dropped);
        } else {
            keep();
        }
    }
    text_size_ = 0;
    column_ = blanks_ = lines_ = empty_lines_ = widest_ = 0;
    has_mark_ = has_control_ = false;
    letters_ = no_glyph_ = undecodable_ = 0;
}

void Importer::keep() {
    counts_.no_glyph += no_glyph_;
    counts_.undecodable += undecodable_;
    if (no_glyph_ > 0 && !warned_no_glyph_ && events_.no_glyph)
        events_.no_glyph(events_.context, no_glyph_line_, no_glyph_character_);
    if (no_glyph_ > 0) warned_no_glyph_ = true;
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
    if (events_.write) events_.write(events_.context, bytes, size);
}

ImportCounts Importer::finish() { return counts_; }

}  // namespace quotes
