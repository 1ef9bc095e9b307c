// SPDX-License-Identifier: MIT
#pragma once
// VELMORA.INI: the seven display settings, in decimal, as the door reads them and setup writes
// them.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The settings, in file order. Fields 1 to 6 are flags (zero is off); file_count is the number
// of quote data files VELMORA.0 up to VELMORA.<file_count - 1>.
struct DisplayOptions {
    std::int16_t fancy;
    std::int16_t pause_after;
    std::int16_t time_date;
    std::int16_t clear_before;
    std::int16_t pause_before;
    std::int16_t color_shift;
    std::int16_t file_count;
};

// The fields in file order, for code that walks all seven.
inline constexpr std::int16_t DisplayOptions::*setting_fields[] = {
    &DisplayOptions::fancy,        &DisplayOptions::pause_after, &DisplayOptions::time_date,
    &DisplayOptions::clear_before, &DisplayOptions::pause_before, &DisplayOptions::color_shift,
    &DisplayOptions::file_count,
};

inline constexpr char settings_file_name[] = "VELMORA.INI";

// Reads up to seven numbers from the open file, as "%d %d %d %d %d %d %d" would, into the
// fields in file order; the fields it does not reach keep their values. A carriage return counts
// as white space and Ctrl-Z ends the file, as DOS text does. Returns how many values it read.
int read_options(int file, DisplayOptions& settings);

// The file's contents: the seven values in decimal, single blanks between, no line end.
class SettingsText {
public:
    explicit SettingsText(const DisplayOptions& settings);
    std::string_view view() const { return {text_, size_}; }

private:
    char text_[7 * 7];
    std::size_t size_ = 0;
};
