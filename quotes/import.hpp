#pragma once
// fortune(6) text files to a quote data file. Entries are separated by lines holding only '%'.
// Each kept entry is written after a line holding only '#', with LF line ends, in CP437: what
// check finds no error in. Input is streamed; memory stays the same whatever its size.
//
// Input is UTF-8, or any charset iconv knows, turned into UTF-8 first. What CP437 has no glyph
// for, even transliterated, becomes '?', and so does each byte that is not of the input's
// charset; both are counted, and an entry that would show mostly '?' is left out.

#include <cstddef>
#include <cstdint>

#include "common/data_files.hpp"
#include "common/screen_layout.hpp"
#include "platform/charset.hpp"

namespace quotes {

enum class DropReason : std::uint8_t { mark, control, wide, tall, unreadable };
inline constexpr int drop_reasons = 5;

// An entry left out.
struct DroppedEntry {
    std::int64_t line = 0;  // the input line it begins on
    DropReason reason = DropReason::mark;
    // Too wide: its widest line's columns. Too tall: its lines. Unreadable: its letters that
    // would show as '?', out of `letters`.
    std::int64_t value = 0;
    std::int64_t letters = 0;
};

struct ImportEvents {
    void* context = nullptr;
    // The next bytes of the data file.
    void (*write)(void* context, const char* bytes, std::size_t size) = nullptr;
    void (*dropped)(void* context, const DroppedEntry& entry) = nullptr;
    // The first byte of the current input file that is not of the input's charset, on `line`.
    void (*undecodable)(void* context, std::int64_t line) = nullptr;
    // The first character of a kept entry in the current input file that CP437 has no glyph
    // for, on `line`.
    void (*no_glyph)(void* context, std::int64_t line, char32_t character) = nullptr;
};

struct ImportCounts {
    std::int64_t entries = 0;
    std::int64_t kept = 0;
    std::int64_t dropped[drop_reasons] = {};
    // The '?' in the kept entries that stand for a character CP437 has no glyph for, and for
    // bytes that are not of the input's charset.
    std::int64_t no_glyph = 0;
    std::int64_t undecodable = 0;
};

// The most text lines an entry may keep: the line feed after its mark is the quote's first.
inline constexpr int max_entry_lines = screen_layout::fancy::max_line_feeds(true, true) - 1;
// The most bytes a kept entry holds, line ends included.
inline constexpr std::size_t max_entry_bytes =
    max_entry_lines * (screen_layout::max_columns + 1);
// Any two neighbours, each with its mark and the line feed after it, fit the door's window, so
// no entry needs dropping for its length alone.
static_assert(2 * (2 + max_entry_bytes) <= data_files::window_size);

class Importer {
public:
    // from: the input's charset as iconv names it; null for UTF-8.
    Importer(bool rot13, ImportEvents events, const char* from = nullptr);
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    // False when iconv knows no charset by the name given as `from`.
    bool knows_charset() const { return from_ == nullptr || decoder_ != nullptr; }
    // False when the conversion to CP437 is not available (errno says why).
    bool ready() const { return knows_charset() && converter_ != nullptr; }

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
    void put(unsigned char byte);
    void end_line();
    void end_entry();
    void keep();
    void store(char byte);
    void write(const char* bytes, std::size_t size);

    bool rot13_;
    ImportEvents events_;
    const char* from_;
    charset::Conversion decoder_;    // from the input's charset to UTF-8, when it is not UTF-8
    charset::Conversion converter_;  // UTF-8 to CP437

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
    // Its letters (ASCII letters and CP437's others) and the '?' that stand for what could not
    // be shown; the first character without a glyph, for the warning.
    std::int64_t letters_ = 0, no_glyph_ = 0, undecodable_ = 0;
    std::int64_t no_glyph_line_ = 0;
    char32_t no_glyph_character_ = 0;

    // What the current input file has been warned about already.
    bool warned_undecodable_ = false, warned_no_glyph_ = false;

    // The first kept entry waits for a second.
    char held_[max_entry_bytes + 2];
    std::size_t held_size_ = 0;
    ImportCounts counts_{};
};

}  // namespace quotes
