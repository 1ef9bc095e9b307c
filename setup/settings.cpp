// SPDX-License-Identifier: MIT
#include "setup/settings.hpp"

#include <cerrno>
#include <cstdint>

#include "common/data_files.hpp"
#include "platform/files.hpp"

namespace {

// What a door directory starts with when setup makes VELMORA.INI from nothing: the six flags of
// the demo's VELMORA.INI (fancy, with the pause after the quote, time and date, clearing, and
// colour shifting, but no pause before it). file_count comes from the directory.
constexpr DisplayOptions shipped_settings{1, 1, 1, 1, 0, 1, 0};

// Whether data file `number` is there for the door: a regular file it can open.
bool data_file_present(int number) {
    return files::open_regular(data_files::FileName(number).text).is_open();
}

// How many data files lie in a row from VELMORA.0 on, or 1 when there are none: the door then
// names the missing VELMORA.0 until the sysop adds one.
std::int16_t present_data_files() {
    std::int16_t count = 0;
    while (count < INT16_MAX && data_file_present(count)) ++count;
    return count > 0 ? count : 1;
}

}  // namespace

const char* load_setup_options(DisplayOptions& settings) {
    const files::File file = files::open_regular(settings_file_name);
    if (!file.is_open()) {
        const int saved_errno = errno;
        if (file.failure() == -1 && saved_errno == ENOENT) {
            settings = shipped_settings;
            settings.file_count = present_data_files();
            return nullptr;
        }
        return files::failure_reason(file.failure(), saved_errno);
    }
    // Whatever the file does not supply keeps its start value.
    read_options(file.descriptor(), settings);
    return nullptr;
}

bool save_options(const DisplayOptions& settings) {
    return files::replace_file(settings_file_name, SettingsText(settings).view());
}
