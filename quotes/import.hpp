// SPDX-License-Identifier: MIT
#pragma once
// fortune(6) text files to a quote data file. Entries are separated by lines holding only '%'.
// Each kept entry is written after a line holding only '#', with LF line ends, in CP437: what
// check finds no error in. Input is streamed; memory stays the same whatever its size.
//
// Input is UTF-8, or any charset iconv knows, turned into UTF-8 first. What CP437 lacks is
// transliterated (Č as C, — as --), and counted. What it cannot show even so becomes '?': a
// character it has no glyph for, one whose glyph sits at a control byte (¶ is 0x14), and each
// byte that is not of the input's charset; each kind is counted, and an entry that would show
// mostly '?', or a whole word of it as '?', is left out.

#include <cstddef>
#include <cstdint>

#include "common/data_files.hpp"
#include "common/screen_layout.hpp"
#include "platform/charset.hpp"
#include "quotes/callback.hpp"

namespace quotes {

enum class DropReason : std::uint8_t { mark, control, wide, tall, unreadable, lost_word };
inline constexpr int drop_reasons = 6;

// An entry left out.
struct DroppedEntry {
    std::int64_t line = 0;  // the input line it begins on
    DropReason reason = DropReason::mark;
    // Too wide: its widest line's columns. Too tall: its lines. Unreadable: its letters that
    // would show as '?', out of `letters`. Lost word: the letters of its first word that would
    // show only as '?'.
    std::int64_t value = 0;
    std::int64_t letters = 0;
};

// Where the importer reports; any of them may be empty.
struct ImportEvents {
    // The next bytes of the data file: bytes, size.
    Callback<const char*, std::size_t> write;
    Callback<const DroppedEntry&> dropped;
    // The line of the first byte of the current input file that is not of the input's charset.
    Callback<std::int64_t> undecodable;
    // The first character of a kept entry in the current input file that became '?', for each
    // kind: line, character, control byte. CP437 has no glyph for it (control byte 0), or has it
    // only at that control byte.
    Callback<std::int64_t, char32_t, unsigned char> no_glyph;
};

struct ImportCounts {
    std::int64_t entries = 0;
    std::int64_t kept = 0;
    std::int64_t dropped[drop_reasons] = {};
    // In the kept entries: the characters written in their nearest CP437 form, and the '?'
    // that stand for a character CP437 has no glyph for, for one whose glyph is at a control
    // byte, and for bytes that are not of the input's charset.
    std::int64_t transliterated = 0;
    std::int64_t no_glyph = 0;
    std::int64_t control_glyph = 0;
    std::int64_t undecodable = 0;
};

// The most text lines an entry may keep, unless told otherwise: what the fancy display fits with
// the time panel and the key prompt, as the line feed after its mark is the quote's first.
inline constexpr int max_entry_lines = screen_layout::fancy::max_line_feeds(true, true) - 1;
// The most a sysop on the plain style may allow: any two neighbours, each with its mark and the
// line feed after it, still fit the door's window, so no entry needs dropping for its length
// alone.
inline constexpr int most_entry_lines =
    static_cast<int>((data_files::window_size / 2 - 2) / (screen_layout::max_columns + 1));
// The most bytes a kept entry holds, line ends included.
inline constexpr std::size_t max_entry_bytes =
    most_entry_lines * (screen_layout::max_columns + 1);
static_assert(2 * (2 + max_entry_bytes) <= data_files::window_size);
static_assert(most_entry_lines == 25 && max_entry_lines <= most_entry_lines);

// Whether iconv knows a charset by this name.
bool iconv_knows(const char* charset);

class Importer {
public:
    // from: the input's charset as iconv names it; null for UTF-8. max_lines: the most lines an
    // entry keeps, 1 to most_entry_lines.
    Importer(bool rot13, ImportEvents events, const char* from = nullptr,
             int max_lines = max_entry_lines);
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    // False when iconv knows no charset by the name given as `from`.
    bool knows_charset() const { return from_ == nullptr || decoder_ != nullptr; }
    // False when the conversions to CP437 are not available (errno says why).
    bool ready() const { return knows_charset() && exact_ != nullptr && converter_ != nullptr; }

    // The next bytes of the current input file.
    void feed(const unsigned char* data, std::size_t size);
    // The current input file ends, and with it its last entry.
    void end_file();
    // After the last file. Nothing is written unless at least two entries were kept, since the
    // door needs two marks.
    ImportCounts finish();

private:
    void decode(bool file_ends);
    void feed_utf8(const unsigned char* data, std::size_t size);
    void take(unsigned char byte);
    void take_character(const unsigned char* bytes, int size);
    void flush_character();
    void convert(const unsigned char* bytes, int size);
    void lose(char32_t character);
    void put(unsigned char byte);
    void put_stand_in(bool letter);
    void place(unsigned char byte);
    void end_word();
    void end_line();
    void end_entry();
    bool drops(DroppedEntry& dropped) const;
    void keep();
    void store(char byte);
    void write(const char* bytes, std::size_t size);

    bool rot13_;
    ImportEvents events_;
    const char* from_;
    charset::Conversion decoder_;    // from the input's charset to UTF-8, when it is not UTF-8
    charset::Conversion exact_;      // UTF-8 to CP437's own glyphs
    charset::Conversion converter_;  // UTF-8 to CP437, transliterated
    int max_lines_;

    // Input in another charset, waiting for its conversion to UTF-8: at most an incomplete
    // character is held over from one feed to the next.
    unsigned char undecoded_[4096];
    std::size_t undecoded_size_ = 0;

    // Input lines and separators.
    std::int64_t input_line_ = 1;
    std::int64_t entry_line_ = 1;
    bool line_start_ = true;
    bool percent_held_ = false;

    // A UTF-8 sequence being gathered, and the character an overstrike may still replace.
    unsigned char sequence_[4] = {};
    int sequence_size_ = 0, sequence_needed_ = 0;
    unsigned char pending_[4] = {};
    int pending_size_ = 0;
    bool struck_ = false;

    // The entry: its text so far, and what decides whether it is kept.
    char text_[max_entry_bytes];
    std::size_t text_size_ = 0;
    std::int64_t column_ = 0, blanks_ = 0;
    std::int64_t lines_ = 0, empty_lines_ = 0;
    std::int64_t widest_ = 0;
    bool has_mark_ = false, has_control_ = false;
    // Its letters (ASCII letters and CP437's others), the characters transliterated, and the
    // '?' that stand for what could not be shown.
    std::int64_t letters_ = 0, transliterated_ = 0;
    std::int64_t no_glyph_ = 0, control_glyph_ = 0, undecodable_ = 0;
    // The word in progress, its letters and digits and the '?' standing for its letters; the
    // letters of the first word that is only '?'.
    std::int64_t word_letters_ = 0, word_stand_ins_ = 0, lost_word_ = 0;
    // The first character of each kind that became '?', for the warnings: without a glyph, and
    // with its glyph at a control byte.
    struct Lost {
        std::int64_t line = 0;
        char32_t character = 0;
        unsigned char control_byte = 0;
    };
    Lost first_lost_[2] = {};

    // What the current input file has been warned about already.
    bool warned_undecodable_ = false, warned_lost_[2] = {};

    // The first kept entry waits for a second.
    char held_[max_entry_bytes + 2];
    std::size_t held_size_ = 0;
    ImportCounts counts_{};
};

}  // namespace quotes
