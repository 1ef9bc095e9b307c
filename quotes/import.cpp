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

}  // namespace

Importer::Importer(bool rot13, ImportEvents events)
    : rot13_(rot13), events_(events), converter_(::iconv_open("CP437//TRANSLIT", "UTF-8")) {}

Importer::~Importer() {
    if (ready()) ::iconv_close(converter_);
}

void Importer::feed(const unsigned char* data, std::size_t size) {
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
    // A '%' alone on the last line, without its line end, separates nothing from nothing.
    percent_held_ = false;
    end_entry();
    line_start_ = true;
    input_line_ = entry_line_ = 1;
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

// One character to CP437; what has no CP437 form, even transliterated, becomes '?'.
void Importer::convert(const unsigned char* bytes, int size) {
    if (size == 1 && bytes[0] < 0x80) {
        put(bytes[0]);
        return;
    }
    char in[4];
    std::size_t in_left = std::min(static_cast<std::size_t>(size), sizeof in);
    std::memcpy(in, bytes, in_left);
    char out[64];
    char* in_at = in;
    char* out_at = out;
    std::size_t out_left = sizeof out;
    const std::size_t converted = ::iconv(converter_, &in_at, &in_left, &out_at, &out_left);
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (converted == static_cast<std::size_t>(-1) || in_left > 0) {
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
    if (byte == '#') has_mark_ = true;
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
    if (column_ > 0 || blanks_ > 0) end_line();

    if (lines_ > 0) {
        ++counts_.entries;
        int reason = -1;
        std::int64_t value = 0;
        if (has_mark_) {
            reason = static_cast<int>(DropReason::mark);
        } else if (has_control_) {
            reason = static_cast<int>(DropReason::control);
        } else if (widest_ > max_columns) {
            reason = static_cast<int>(DropReason::wide);
            value = widest_;
        } else if (lines_ > max_entry_lines) {
            reason = static_cast<int>(DropReason::tall);
            value = lines_;
        }
        if (reason >= 0) {
            ++counts_.dropped[reason];
            if (events_.dropped)
                events_.dropped(events_.context, entry_line_, static_cast<DropReason>(reason),
                                value);
        } else if (++counts_.kept == 1) {
            held_[0] = '#';
            held_[1] = '\n';
            std::copy(text_, text_ + text_size_, held_ + 2);
            held_size_ = text_size_ + 2;
        } else {
            if (counts_.kept == 2) write(held_, held_size_);
            write("#\n", 2);
            write(text_, text_size_);
        }
    }
    text_size_ = 0;
    column_ = blanks_ = lines_ = empty_lines_ = widest_ = 0;
    has_mark_ = has_control_ = false;
}

void Importer::write(const char* bytes, std::size_t size) {
    if (events_.write) events_.write(events_.context, bytes, size);
}

ImportCounts Importer::finish() { return counts_; }

}  // namespace quotes
