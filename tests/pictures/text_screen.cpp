// SPDX-License-Identifier: MIT
// text_screen: what a captured byte stream leaves on an 80-column terminal, as PC text-mode video
// memory (a character byte and an attribute byte per cell), which ansilove draws cell for cell.
//
//   text_screen [--through TEXT | --before TEXT] [--occurrence N] CAPTURE SCREEN
//   text_screen --text [--through TEXT | --before TEXT] [--occurrence N] CAPTURE
//
// The capture goes through a real terminal emulator first, so cursor moves, the wrap after column
// 80, backspaces and erases come out as a terminal shows them, not as an art viewer guesses them.
// With --through only the bytes up to the end of the N-th TEXT (default the first) are shown, with
// --before those up to its start: the screen at that moment. Blank rows at the bottom are left
// out. The cursor's column and row go to standard output.
//
// With --text the screen goes to standard output instead, as numbered rows of UTF-8 text, for a
// test's failure message. A capture that is UTF-8 throughout is taken as a UTF-8 caller's (the
// door's --utf8), any other as CP437.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/cp437.hpp"
#include "tests/support/screen.hpp"
#include "text/utf8.hpp"

namespace {

constexpr int rows = 25;
constexpr int columns = 80;

// The PC's attribute colour for each SGR colour: the PC counts black, blue, green, cyan, red,
// magenta, brown (SGR yellow) and light grey (SGR white) from 0 to 7.
constexpr unsigned char pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr unsigned char bright = 8;

constexpr char usage[] =
    "Usage: text_screen [--through TEXT | --before TEXT] [--occurrence N] CAPTURE SCREEN\n"
    "       text_screen --text [--through TEXT | --before TEXT] [--occurrence N] CAPTURE\n";

[[noreturn]] void usage_error(const char* message) {
    std::fprintf(stderr, "text_screen: %s\n%s", message, usage);
    std::exit(2);
}

// The code point of one cell's UTF-8 glyph.
char32_t code_point_of(std::string_view glyph) {
    std::size_t at = 0;
    return text::decode_utf8(glyph.data(), glyph.size(), at);
}

bool is_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();)
        if (text::decode_utf8(bytes.data(), bytes.size(), at) == text::not_a_character)
            return false;
    return true;
}

// The CP437 byte that shows a glyph; '?' for one that no byte shows.
unsigned char byte_showing(char32_t glyph) {
    for (int byte = 0; byte < 256; ++byte)
        if (cp437::glyph_of(static_cast<unsigned char>(byte)) == glyph)
            return static_cast<unsigned char>(byte);
    return '?';
}

// The PC attribute byte of a cell: the foreground in the low four bits, the background above.
unsigned char attribute_of(const support::Cell& cell) {
    const int foreground = cell.foreground < 0 ? 7 : cell.foreground;
    const int background = cell.background < 0 ? 0 : cell.background;
    // Bold shows as the bright form of the foreground, as on the PC console; so do SGR 90 to 97.
    unsigned char attribute = pc_colour[foreground % 8];
    if (cell.bold || foreground >= 8) attribute |= bright;
    return static_cast<unsigned char>(attribute | pc_colour[background % 8] << 4);
}

// Keeps the capture up to the end (keep_mark) or the start of the occurrence-th mark. False when
// the capture holds fewer.
bool cut_at_mark(std::string& capture, std::string_view mark, bool keep_mark, long occurrence) {
    std::size_t at = 0;
    for (long found = 0; found < occurrence; ++found) {
        if (found > 0) at += mark.size();
        at = capture.find(mark, at);
        if (at == capture.npos) return false;
    }
    capture.resize(keep_mark ? at + mark.size() : at);
    return true;
}

// The screen as rows of text, without the blank rows at the bottom, and where the cursor is.
std::string text_of(const support::Screen& screen) {
    std::vector<std::string> lines;
    std::size_t used = 0;
    for (int row = 1; row <= rows; ++row) {
        std::string line = screen.text(row);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) used = static_cast<std::size_t>(row);
        std::string numbered = row < 10 ? " " : "";
        numbered.append(std::to_string(row)).append("|").append(line).append("\n");
        lines.push_back(std::move(numbered));
    }
    std::string shown;
    for (std::size_t row = 0; row < used; ++row) shown += lines[row];
    const auto [column, row] = screen.cursor();
    shown.append("cursor at column ").append(std::to_string(column));
    shown.append(", row ").append(std::to_string(row)).append("\n");
    return shown;
}

// The screen as video memory, row by row, without the blank rows at the bottom.
std::string video_memory_of(const support::Screen& screen) {
    std::string memory;
    int last_used_row = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const support::Cell cell = screen.cell(column, row);
            const unsigned char attribute = attribute_of(cell);
            memory += static_cast<char>(byte_showing(code_point_of(cell.glyph)));
            memory += static_cast<char>(attribute);
            if (cell.glyph != " " || (attribute & 0x70) != 0) last_used_row = row;
        }
    }
    memory.resize(static_cast<std::size_t>(last_used_row) * columns * 2);
    return memory;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mark;
    bool keep_mark = true;
    long occurrence = 1;
    bool as_text = false;
    const option options[] = {{"through", required_argument, nullptr, 't'},
                              {"before", required_argument, nullptr, 'b'},
                              {"occurrence", required_argument, nullptr, 'n'},
                              {"text", no_argument, nullptr, 'x'},
                              {nullptr, 0, nullptr, 0}};
    for (int choice; (choice = ::getopt_long(argc, argv, "t:b:n:", options, nullptr)) != -1;) {
        if (choice == 't' || choice == 'b') {
            mark = optarg;
            keep_mark = choice == 't';
        } else if (choice == 'n') {
            occurrence = std::strtol(optarg, nullptr, 10);
        } else if (choice == 'x') {
            as_text = true;
        } else {
            usage_error("unknown option");
        }
    }
    if (argc - optind != (as_text ? 1 : 2))
        usage_error(as_text ? "needs a capture" : "needs a capture and a screen file");
    if (occurrence < 1) usage_error("--occurrence counts from 1");
    const char* capture_path = argv[optind];

    std::ifstream capture_file(capture_path, std::ios::binary);
    if (!capture_file) usage_error("cannot read the capture");
    std::string capture{std::istreambuf_iterator<char>(capture_file), {}};
    if (!mark.empty() && !cut_at_mark(capture, mark, keep_mark, occurrence)) {
        std::fprintf(stderr, "text_screen: %s holds the text fewer than %ld times\n", capture_path,
                     occurrence);
        return 1;
    }

    support::Screen screen(rows, columns);
    if (as_text) {
        if (is_utf8(capture))
            screen.feed_utf8(capture);
        else
            screen.feed(capture);
        std::cout << text_of(screen);
        return 0;
    }
    screen.feed(capture);
    const char* screen_path = argv[optind + 1];
    const std::string memory = video_memory_of(screen);
    std::ofstream screen_file(screen_path, std::ios::binary);
    screen_file.write(memory.data(), static_cast<std::streamsize>(memory.size()));
    if (!screen_file.flush()) {
        std::fprintf(stderr, "text_screen: cannot write %s\n", screen_path);
        return 1;
    }
    const auto [column, row] = screen.cursor();
    std::cout << column << ' ' << row << '\n';
    return 0;
}
