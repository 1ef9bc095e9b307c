// SPDX-License-Identifier: MIT
#include "common/failure_log.hpp"

#include <cstdlib>
#include <ctime>

#include "common/output.hpp"
#include "text/decimal.hpp"
#include "text/utf8.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/io.hpp"
#include "platform/process.hpp"
#include "platform/system_log.hpp"

// A door has no console of its own and its caller cannot fix anything, so the sysop learns of a
// failure from the system log or, on a host without a syslog daemon, from --log's file. Boards
// often wire standard error to the caller's line, so the door and setup never write there.

namespace failure_log {
namespace {

const char* program_ident = "velmora";
const char* logged_caller_file = nullptr;
Shown shown_on = Shown::standard_output;
// The sysop's log file, or null.
const char* log_file = nullptr;

// One log entry as it is built: long paths are cut rather than spilling over.
class Entry {
public:
    void add(std::string_view text) {
        for (std::size_t at = 0; at < text.size();) {
            const text::LogPiece piece = text::log_piece(text, at);
            const char byte = text[at];
            at += piece.size;
            if (byte == '\a' || byte == '\r') continue;
            // Line ends become blanks between the message's words, and none at its ends.
            if (byte == '\n') {
                pending_blank_ = size_ > 0;
                continue;
            }
            // A blank of the text's own stands for the line end.
            if (pending_blank_ && byte != ' ') put(' ');
            pending_blank_ = false;
            // Any other control character, C0 or C1, would be obeyed by the terminal that shows
            // the log, not shown: a file's bytes reach the log in paths and quoted values.
            if (piece.control) {
                put('?');
                continue;
            }
            for (std::size_t index = 0; index < piece.size; ++index)
                put(text[at - piece.size + index]);
        }
    }
    // Adds the reason after the message, in place of the message's closing full stop.
    void add_reason(std::string_view reason) {
        if (size_ > 0 && text_[size_ - 1] == '.') --size_;
        pending_blank_ = false;
        add(": ");
        add(reason);
    }
    std::string_view view() const { return {text_, size_}; }
    const char* text() {
        text_[size_] = '\0';
        return text_;
    }

private:
    void put(char byte) {
        if (size_ < sizeof text_ - 1) text_[size_++] = byte;
    }

    char text_[2048];
    std::size_t size_ = 0;
    bool pending_blank_ = false;
};

// The local clock's distance from UTC as "+hhmm" or "-hhmm". Not strftime's %z: the Windows C
// runtime writes the time zone's name there.
void put_utc_offset(char (&into)[5 + 1], long offset_seconds) {
    const long minutes = (offset_seconds < 0 ? -offset_seconds : offset_seconds) / 60;
    into[0] = offset_seconds < 0 ? '-' : '+';
    into[1] = static_cast<char>('0' + minutes / 600 % 10);
    into[2] = static_cast<char>('0' + minutes / 60 % 10);
    into[3] = static_cast<char>('0' + minutes % 60 / 10);
    into[4] = static_cast<char>('0' + minutes % 10);
    into[5] = '\0';
}

// "2026-12-24T03:51:00+0000 velmora[42]: " before the entry, and a line end after it.
void append_to_log_file(std::string_view entry) {
    const wall_clock::Local local = wall_clock::local(wall_clock::now());
    char stamp[sizeof "2026-12-24T03:51:00"];
    const std::size_t stamp_size =
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local.fields);
    char offset[5 + 1];
    put_utc_offset(offset, local.utc_offset_seconds);
    char line[sizeof stamp + 64 + 2048 + 2];
    std::size_t size = 0;
    const auto put = [&](std::string_view text) {
        for (char byte : text)
            if (size < sizeof line) line[size++] = byte;
    };
    put({stamp, stamp_size});
    put(offset);
    put(" ");
    put(program_ident);
    put("[");
    put(text::Decimal(process::id()));
    put("]: ");
    put(entry);
    put(system_log::file_line_end);
    // The log is the sysop's help, never a reason for a run to fail.
    files::append_to(log_file, {line, size});
}

}  // namespace

void identify(const char* ident, const char* caller_file, Shown shown) {
    program_ident = ident;
    logged_caller_file = caller_file;
    shown_on = shown;
}

void also_log_to(const char* path) { log_file = path; }

void report(std::initializer_list<std::string_view> message, std::string_view reason) {
    Entry entry;
    for (std::string_view piece : message) entry.add(piece);
    if (!reason.empty()) entry.add_reason(reason);
    char directory[1024];
    entry.add(" (door directory ");
    const char* const current = files::current_directory(directory, sizeof directory);
    entry.add(current ? current : "unknown");
    if (logged_caller_file) {
        entry.add(", caller file ");
        entry.add(logged_caller_file);
    }
    entry.add(")");
    system_log::record_failure(program_ident, entry.text());
    if (log_file) append_to_log_file(entry.view());
}

namespace {

[[noreturn]] void show_and_end(std::initializer_list<std::string_view> message) {
    if (shown_on == Shown::standard_output) {
        output::print(message);
    } else {
        for (std::string_view piece : message) io::write_all(io::standard_error, piece);
    }
    std::exit(1);
}

}  // namespace

void fail(std::initializer_list<std::string_view> message, std::string_view reason) {
    report(message, reason);
    show_and_end(message);
}

void fail_with_hint(std::string_view message, std::string_view hint) {
    report({message});
    show_and_end({message, hint});
}

}  // namespace failure_log
