// SPDX-License-Identifier: MIT
#include "door/quote.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/failure_log.hpp"
#include "common/version.hpp"
#include "door/random.hpp"
#include "platform/files.hpp"
#include "platform/io.hpp"

namespace door {

long fill_window(int file, std::int64_t position, char* window) {
    const long first = io::read_at(file, window, data_files::window_size, position);
    // A second read only when the file ended first; its outcome leaves zeros where it failed.
    if (first >= 0 && static_cast<std::size_t>(first) < data_files::window_size)
        io::read_at(file, window + first, data_files::window_size - first, 0);
    return first;
}

char* take_quote(char* window) {
    char* opening = std::strchr(window, data_files::quote_mark);
    if (!opening) return nullptr;
    char* closing = std::strchr(opening + 1, data_files::quote_mark);
    if (!closing) return nullptr;
    *closing = '\0';
    return opening + 1;
}

namespace {

// The failures of this step that the product names itself: "\aVelmora v4.0: ...".
constexpr std::string_view product = "\aVelmora v";
constexpr std::string_view after_version = ": ";

// The data file is there but cannot be read: `result` of the call that failed, errno its reason.
[[noreturn]] void fail_reading(const data_files::FileName& file_name, int result) {
    failure_log::fail({"Couldn't read ", file_name, " properly!\n"},
                      files::failure_reason(result, errno));
}

}  // namespace

const char* choose_quote(std::int16_t file_count, char (&quote_window)[data_files::window_size + 1]) {
    generator::seed_from_clock();
    const std::int16_t r0 = generator::rand();
    if (file_count == 0)
        failure_log::fail({product, velmora_version, after_version,
                           "No quote data files are set up. Run SETUP again.\n"});
    const data_files::FileName file_name(data_files::file_number(r0, file_count));

    const files::File file = files::open_regular(file_name.text);
    if (file.failure() == files::not_regular) fail_reading(file_name, file.failure());
    if (!file.is_open())
        failure_log::fail(
            {product, velmora_version, after_version, "Couldn't access ", file_name, ".\n"},
            files::failure_reason(file.failure(), errno));
    // Seeded again on purpose: the position's draws start from a fresh seeding, so that within
    // one clock second r1 repeats r0.
    generator::seed_from_clock();

    const std::int64_t length = files::size_of(file.descriptor());
    if (length < 0) fail_reading(file_name, -1);
    if (length == 0)
        failure_log::fail({product, velmora_version, after_version, file_name, " is empty.\n"});

    const int r1 = generator::rand();
    const int r2 = generator::rand();
    if (fill_window(file.descriptor(), data_files::quote_position(r1, r2, length), quote_window) < 0)
        fail_reading(file_name, -1);
    const char* quote = take_quote(quote_window);
    if (!quote)
        failure_log::fail({product, velmora_version, after_version,
                           "No quote between two # marks in ", file_name, ".\n"});
    // The file closes here: the quote is in quote_window, and the file is free to be replaced
    // while the caller reads it.
    return quote;
}

std::int16_t count_lines(const char* quote) {
    std::int16_t line_feeds = 0;
    for (const char* at = quote; *at; ++at) line_feeds += *at == '\n';
    return line_feeds;
}

}  // namespace door
