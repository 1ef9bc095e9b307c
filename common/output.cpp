// SPDX-License-Identifier: MIT
#include "common/output.hpp"

#include <cstdlib>
#include <cstring>

#include "common/cp437.hpp"
#include "common/row_ends.hpp"
#include "platform/console.hpp"

// Each print is sent when it is made, because boards hand doors pipes, sockets and
// pseudo-terminals whose far end is a caller waiting for the bytes. A line that is gone leaves
// nobody to show anything to, so a failed write there ends the program.

namespace output {
namespace {

// Bytes waiting to be written, LF already turned into CR LF.
char pending[8192];
// How many bytes of pending are in use.
std::size_t pending_size = 0;
// Whether glyph bytes leave as UTF-8.
bool utf8_glyphs = false;
// Whether rows end where a narrower terminal would wrap, and where its column stands.
bool rows_end_narrower = false;
row_ends::Columns narrower(0);
// Whether each byte needs a look of its own: for UTF-8 or for the row ends.
bool byte_by_byte = false;
// Whether open was called: until then every print is sent as it is made, whatever the line.
bool opened = false;

// Whether prints wait in pending until a wait, a flush or the exit: on a line that is a file.
bool block_buffered() { return opened && console::output_is_file(); }

// Whether the program is already ending, after the line went or flushing at exit: then it must
// not exit again.
bool exiting = false;

// Writes the pending bytes. A write that fails because the line is gone ends the program; any
// other failure drops the bytes, as nothing is reported for output.
void write_pending() {
    const std::size_t size = pending_size;
    pending_size = 0;
    if (size == 0 || console::send(pending, size) != console::Sent::line_gone || exiting) return;
    exiting = true;
    std::exit(1);
}

void flush_at_exit() {
    exiting = true;
    if (block_buffered()) write_pending();
}

void add_byte(char byte) {
    if (pending_size == sizeof pending) write_pending();
    pending[pending_size++] = byte;
}

void add_bytes(const char* bytes, std::size_t size) {
    while (size > 0) {
        if (pending_size == sizeof pending) write_pending();
        const std::size_t room = sizeof pending - pending_size;
        const std::size_t count = size < room ? size : room;
        std::memcpy(pending + pending_size, bytes, count);
        pending_size += count;
        bytes += count;
        size -= count;
    }
}

}  // namespace

void open() {
    if (opened) return;
    opened = true;
    std::atexit(flush_at_exit);
    console::flush_before_waits(flush);
}

void set_utf8(bool utf8) {
    utf8_glyphs = utf8;
    byte_by_byte = utf8_glyphs || rows_end_narrower;
}

void end_rows_at(int columns) {
    narrower = row_ends::Columns(columns);
    rows_end_narrower = true;
    byte_by_byte = true;
}

void append(char byte) {
    if (!byte_by_byte) {
        if (byte == '\n') add_byte('\r');
        add_byte(byte);
        return;
    }
    const unsigned char code = static_cast<unsigned char>(byte);
    if (rows_end_narrower && narrower.row_end_before(code)) {
        add_byte('\r');
        add_byte('\n');
    }
    if (utf8_glyphs && code >= 0x80) {
        for (char part : cp437::high_glyphs_utf8.glyphs[code - 0x80].view()) add_byte(part);
        return;
    }
    if (byte == '\n') add_byte('\r');
    add_byte(byte);
}

void append(std::string_view text) {
    if (byte_by_byte) {
        for (char byte : text) append(byte);
        return;
    }
    // Line by line: most of what the programs print is art and text without line feeds.
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const void* line_feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        const char* const line_end = line_feed ? static_cast<const char*>(line_feed) : end;
        add_bytes(at, static_cast<std::size_t>(line_end - at));
        if (line_end == end) break;
        add_bytes("\r\n", 2);
        at = line_end + 1;
    }
}

void end_print() {
    if (!block_buffered()) write_pending();
}

void print(std::string_view text) {
    append(text);
    end_print();
}

void print(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) append(piece);
    end_print();
}

void flush() { write_pending(); }

}  // namespace output
