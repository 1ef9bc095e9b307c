#pragma once
// fortune(6) text files to a quote data file. Entries are separated by lines holding only '%'.
// Each kept entry is written after a line holding only '#', with LF line ends, in CP437: what
// check finds no error in. Input is streamed; memory stays the same whatever its size.

#include <cstddef>
#include <cstdint>
#include <iconv.h>

#include "door/quote.hpp"
#include "quotes/layout.hpp"

namespace quotes {

enum class DropReason : std::uint8_t { mark, control, wide, tall };
inline constexpr int drop_reasons = 4;

struct ImportEvents {
    void* context = nullptr;
    // The next bytes of the data file.
    void (*write)(void* context, const char* bytes, std::size_t size) = nullptr;
    // An entry left out: the input line it begins on, why, and its columns or lines.
    void (*dropped)(void* context, std::int64_t line, DropReason reason, std::int64_t value) =
        nullptr;
};

struct ImportCounts {
    std::int64_t entries = 0;
    std::int64_t kept = 0;
    std::int64_t dropped[drop_reasons] = {};
};

// The most text lines an entry may keep: the line feed after its mark is the quote's first.
inline constexpr int max_entry_lines = max_line_feeds(true, true) - 1;
// The most bytes a kept entry holds, line ends included.
inline constexpr std::size_t max_entry_bytes = max_entry_lines * (max_columns + 1);
// Any two neighbours, each with its mark and the line feed after it, fit the door's window, so
// no entry needs dropping for its length alone.
static_assert(2 * (2 + max_entry_bytes) <= window_size);

class Importer {
public:
    explicit Importer(bool rot13, ImportEvents events);
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    // False when the UTF-8 to CP437 conversion is not available.
    bool ready() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

    // The next bytes of the current input file.
    void feed(const unsigned char* data, std::size_t size);
    // The current input file ends, and with it its last entry.
    void end_file();
    // After the last file. Nothing is written unless at least two entries were kept, since the
    // door needs two marks.
    ImportCounts finish();

private:
    void take(unsigned char byte);
    void take_character(const unsigned char* bytes, int size);
    void flush_character();
    void convert(const unsigned char* bytes, int size);
    void put(unsigned char byte);
    void end_line();
    void end_entry();
    void store(char byte);
    void write(const char* bytes, std::size_t size);

    bool rot13_;
    ImportEvents events_;
    iconv_t converter_;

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

    // The first kept entry waits for a second.
    char held_[max_entry_bytes + 2];
    std::size_t held_size_ = 0;
    ImportCounts counts_{};
};

}  // namespace quotes
