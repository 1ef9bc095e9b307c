// SPDX-License-Identifier: MIT
// The quote window against a plain model of the data file as a ring: quote_position against
// the documented arithmetic, fill_window against the ring's bytes from the position on,
// take_quote against a search of the model window, and, for files that meet the data-file
// rules, the quote against the one that follows the first mark at or after the position.
//
// Input: two bytes each for the draws r1 and r2, one byte for how many times the body repeats
// (so that small inputs make files past the window's size), then the body.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "door/quote.hpp"
#include "fuzz/support.hpp"

namespace {

constexpr std::size_t window_bytes = 4096;
static_assert(window_bytes == data_files::window_size, "the model and the door read the same window");

int draw(const std::uint8_t* bytes) { return (bytes[0] << 8 | bytes[1]) & 0x7FFF; }

// The position the two draws select: each draw r scaled to r - 1 (0 for 0), then
// q1 * 32767 + q2 around the file.
std::int64_t reference_position(int r1, int r2, std::int64_t length) {
    const std::int64_t q1 = r1 > 0 ? r1 - 1 : 0;
    const std::int64_t q2 = r2 > 0 ? r2 - 1 : 0;
    return (q1 * 32767 + q2) % length;
}

// The data-file rules under which every position gives a whole quote: at least two marks, no
// NUL, and in a file longer than the window no two successive quotes longer than 4094 bytes.
bool meets_rules(const std::string& ring) {
    if (ring.find('\0') != ring.npos) return false;
    std::vector<std::size_t> marks;
    for (std::size_t at = 0; at < ring.size(); ++at)
        if (ring[at] == '#') marks.push_back(at);
    if (marks.size() < 2) return false;
    if (ring.size() <= window_bytes) return true;
    const std::size_t count = marks.size();
    auto quote_length = [&](std::size_t index) {
        const std::size_t from = marks[index], to = marks[(index + 1) % count];
        return (to + ring.size() - from - 1) % ring.size();
    };
    for (std::size_t index = 0; index < count; ++index)
        if (quote_length(index) + quote_length((index + 1) % count) > 4094) return false;
    return true;
}

// The quote after the first mark at or after position, going round the ring.
std::string ring_quote(const std::string& ring, std::size_t position) {
    std::size_t at = position;
    while (ring[at % ring.size()] != '#') ++at;
    std::string quote;
    for (++at; ring[at % ring.size()] != '#'; ++at) quote += ring[at % ring.size()];
    return quote;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const int r1 = draw(data), r2 = draw(data + 2);
    const std::string_view body = fuzz::text_of(data + 5, size - 5);
    std::string ring;
    for (int copy = 0; copy <= data[4] % 16; ++copy) ring += body;
    const std::int64_t length = static_cast<std::int64_t>(ring.size());

    const std::int64_t position = data_files::quote_position(r1, r2, length);
    fuzz::check_equal(position, reference_position(r1, r2, length), "the position");

    // The window: the ring from the position on, up to the window's size and at most up to the
    // position's second turn, as one read to the end of the file and one from its start give.
    std::string model(window_bytes + 1, '\0');
    const std::int64_t filled = std::min<std::int64_t>(window_bytes, 2 * length - position);
    for (std::int64_t at = 0; at < filled; ++at) model[at] = ring[(position + at) % length];

    const std::unique_ptr<char[]> window(new char[window_bytes + 1]());
    const long first = door::fill_window(fuzz::memory_file(ring), position, window.get());
    fuzz::check_equal(first, std::min<std::int64_t>(window_bytes, length - position),
                      "what the first read gave");
    fuzz::check_equal(std::string_view(window.get(), window_bytes + 1), model, "the window");

    // The quote: from after the first mark to the next, both before the first NUL.
    const std::size_t text_end = model.find('\0');
    const std::size_t opening = model.find('#');
    const std::size_t closing = opening < text_end ? model.find('#', opening + 1) : model.npos;
    const char* quote_text = door::take_quote(window.get());
    if (closing >= text_end) {
        fuzz::check(quote_text == nullptr, "a quote without two marks");
        fuzz::check(!meets_rules(ring), "no quote from a file that meets the rules");
        fuzz::check_equal(std::string_view(window.get(), window_bytes + 1), model,
                          "the window after no quote");
        return 0;
    }
    fuzz::check(quote_text == window.get() + opening + 1, "the quote starts after the first mark");
    model[closing] = '\0';
    fuzz::check_equal(std::string_view(window.get(), window_bytes + 1), model,
                      "the window after the quote is cut");

    if (meets_rules(ring))
        fuzz::check_equal(quote_text, ring_quote(ring, static_cast<std::size_t>(position)),
                          "the quote after the position on the ring");
    return 0;
}
