// SPDX-License-Identifier: MIT
// The text screen, for a caller without ANSI (a vintage terminal, a caller set to ASCII, a screen
// reader): what the two displays show, as plain lines of ASCII that fit the caller's width. No
// escape sequence and no byte above 127 is sent, the cursor is never moved and nothing is
// redrawn: every line is written once, top to bottom.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/cp437.hpp"
#include "common/data_files.hpp"
#include "common/output.hpp"
#include "common/version.hpp"
#include "door/displays.hpp"
#include "door/key_wait.hpp"
#include "door/time_date.hpp"
#include "platform/console.hpp"

namespace door {
namespace {

// The widest line, for a caller of `columns` columns (0: unstated, so 80). A line as wide as the
// terminal leaves the cursor past its edge, where many terminals add an empty row at the line
// end.
std::size_t line_width(std::int16_t columns) {
    const int stated = columns > 0 ? columns : screen_columns;
    return stated > 1 ? static_cast<std::size_t>(stated - 1) : 1;
}

// Text in ASCII, built in place: at most four stand-in bytes for each byte of the quote window
// (" 1/2" for ½), and room for the words around a name.
class Ascii {
public:
    Ascii() {}  // the bytes past size_ are never read: nothing to clear

    // CP437 text as ASCII: glyphs as their stand-ins, a tab as a blank; other control bytes,
    // DEL, and escape sequences that a data file might hold are left out. Line feeds stay.
    Ascii& add_cp437(std::string_view text) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            const unsigned char byte = static_cast<unsigned char>(text[at]);
            if (byte >= 0x80) {
                add(cp437::ascii_stand_in(byte));
            } else if (byte == 0x1B) {
                // A control sequence up to its final byte; any other escape with the byte after.
                if (++at < text.size() && text[at] == '[')
                    while (++at < text.size() && (text[at] < 0x40 || text[at] > 0x7E)) {
                    }
            } else if (byte == '\t') {
                add(" ");
            } else if (byte == '\n' || (byte >= 0x20 && byte != 0x7F)) {
                add(std::string_view(&text[at], 1));
            }
        }
        return *this;
    }

    // ASCII as it is.
    Ascii& add(std::string_view ascii) {
        const std::size_t count = std::min(ascii.size(), sizeof bytes_ - size_);
        std::memcpy(bytes_ + size_, ascii.data(), count);
        size_ += count;
        return *this;
    }

    std::string_view view() const { return {bytes_, size_}; }

private:
    char bytes_[4 * (data_files::window_size + 1) + 256];
    std::size_t size_ = 0;
};

// One row, its trailing blanks left out, and its line end.
void print_row(std::string_view row) {
    while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
    output::print({row, "\n"});
}

// One line of ASCII (no line feed) as rows of at most width columns, broken after the last
// blank that fits, or within a word longer than a row. The blanks at a break are left out.
void print_wrapped(std::string_view line, std::size_t width) {
    while (line.size() > width) {
        const std::size_t blank = line.rfind(' ', width);
        std::size_t end = blank == std::string_view::npos ? 0 : blank;
        while (end > 0 && line[end - 1] == ' ') --end;
        const std::size_t cut = end == 0 ? width : end;
        print_row(line.substr(0, cut));
        line.remove_prefix(cut);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty()) return;
    }
    print_row(line);
}

// ASCII text, line feeds included, as wrapped rows. Text after its last line feed is a row too.
void print_text(std::string_view rest, std::size_t width) {
    while (!rest.empty()) {
        const std::size_t line_feed = rest.find('\n');
        print_wrapped(rest.substr(0, line_feed), width);
        if (line_feed == std::string_view::npos) break;
        rest.remove_prefix(line_feed + 1);
    }
}

// Waits for a key as the displays do, at the same deadlines; true unless the idle limit passed.
// The key is taken when `take`.
bool wait_for_key(const Logon& logon, bool take) {
    console::enter_key_mode(console::ControlKeys::are_keys);
    const bool key_or_gone = wait_for_key_or_idle_limit(logon.arguments.idle_seconds);
    if (key_or_gone && take) console::read_key();
    console::leave_key_mode();
    return key_or_gone;
}

}  // namespace

DisplayEnd show_text(const Logon& logon) {
    const DisplayOptions& settings = logon.settings;
    const std::size_t width = line_width(logon.terminal.columns);
    bool key_or_no_wait = true;  // the last wait's outcome
    // The fancy display's pause before the quote, as a line of its own that the key ends.
    if (settings.fancy && settings.pause_before) {
        print_text(logon.cues.scroll_lock_off ? "Velmora   Press [any key] to continue."
                                              : "Velmora   Press any key to continue.",
                   width);
        key_or_no_wait = wait_for_key(logon, true);
    }
    print_text(Ascii().add("Velmora v").add(velmora_version).add(" by Tarvik").view(), width);
    print_row("");
    Ascii heading;
    if (settings.fancy)
        heading.add("Your quote for this logon, ").add_cp437(logon.caller_name).add(".");
    else
        heading.add_cp437(logon.caller_name).add("'s quote for this logon is,");
    print_text(heading.view(), width);
    print_text(Ascii().add_cp437(logon.quote).view(), width);
    if (settings.time_date) {
        const ClockTexts texts = clock_texts_now();
        print_row("");
        print_text(Ascii().add("Time ").add(texts.time).add("  Date ").add(texts.date).view(),
                   width);
    }
    if (settings.pause_after) {
        // Shown once, on a line of its own; the key that ends the wait stays for whatever reads
        // next, as at the animated prompt.
        print_text("[ hit a key ]", width);
        key_or_no_wait = wait_for_key(logon, false);
    }
    return key_or_no_wait ? DisplayEnd::finished : DisplayEnd::idle_limit;
}

}  // namespace door
