#include "door/quote.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "common/output.hpp"
#include "door/startup.hpp"
#include "platform/files.hpp"

namespace generator {
namespace {
// The generator's state.
std::uint32_t state = 0;
}  // namespace

void srand(std::uint16_t seed) { state = seed; }

std::int16_t rand() {
    state = state * 22695477u + 1u;
    return static_cast<std::int16_t>((state >> 16) & 0x7FFF);
}

void seed_from_clock() { srand(static_cast<std::uint16_t>(std::time(nullptr))); }
}  // namespace generator

char quote_window[window_size + 1];
const char* quote = "";

std::int64_t quote_position(int r1, int r2, std::int64_t length) {
    const std::int16_t q1 = static_cast<std::int16_t>(r1 * 32767 / 32768);
    const std::int16_t q2 = static_cast<std::int16_t>(r2 * 32767 / 32768);
    return (std::int64_t{q1} * 32767 + q2) % length;
}

namespace {

long read_at(int file, char* into, std::size_t size, std::int64_t offset) {
    ssize_t count;
    do count = ::pread(file, into, size, offset);
    while (count < 0 && errno == EINTR);
    return count;
}

}  // namespace

long fill_window(int file, std::int64_t position, char* window) {
    const long first = read_at(file, window, window_size, position);
    // A second read only when the file ended first; its outcome leaves zeros where it failed.
    if (first >= 0 && static_cast<std::size_t>(first) < window_size)
        read_at(file, window + first, window_size - first, 0);
    return first;
}

char* take_quote(char* window) {
    char* opening = std::strchr(window, quote_mark);
    if (!opening) return nullptr;
    char* closing = std::strchr(opening + 1, quote_mark);
    if (!closing) return nullptr;
    *closing = '\0';
    return opening + 1;
}

namespace {

constexpr std::string_view product = "\aVelmora v4.0: ";

}  // namespace

void choose_quote() {
    generator::seed_from_clock();
    const std::int16_t r0 = generator::rand();
    const std::int16_t count = display_options.file_count;
    if (count == 0) fail({product, "No quote data files are set up. Run SETUP again.\n"});
    const std::int16_t number = static_cast<std::int16_t>(r0 % count);

    // "VELMORA.%d" with the file number.
    const output::Decimal digits(number);
    const std::string_view number_text = digits;
    char name[sizeof "VELMORA.-32768"] = "VELMORA.";
    number_text.copy(name + 8, number_text.size());
    const std::string_view file_name = name;

    const int file = files::open_regular(name);
    if (file == files::not_regular) fail({"Couldn't read ", file_name, " properly!\n"});
    if (file < 0) fail({product, "Couldn't access ", file_name, ".\n"});
    generator::seed_from_clock();

    struct stat status;
    if (::fstat(file, &status) != 0) fail({"Couldn't read ", file_name, " properly!\n"});
    if (status.st_size == 0) fail({product, file_name, " is empty.\n"});

    const int r1 = generator::rand();
    const int r2 = generator::rand();
    if (fill_window(file, quote_position(r1, r2, status.st_size), quote_window) < 0)
        fail({"Couldn't read ", file_name, " properly!\n"});
    quote = take_quote(quote_window);
    if (!quote) fail({product, "No quote between two # marks in ", file_name, ".\n"});
    // The file stays open; the process exit closes it.
}

std::int16_t count_lines() {
    std::int16_t line_feeds = 0;
    for (const char* at = quote; *at; ++at) line_feeds += *at == '\n';
    return line_feeds;
}
