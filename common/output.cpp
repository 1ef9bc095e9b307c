#include "common/output.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace output {
namespace {

// Bytes waiting to be written, LF already turned into CR LF.
char pending[8192];
// How many bytes of pending are in use.
std::size_t pending_size = 0;
// Whether standard output is a regular file, which gets block buffering.
bool block_buffered = false;

// Writes the pending bytes; a failed write is dropped, as nothing is reported for output.
void write_pending() {
    std::size_t sent = 0;
    while (sent < pending_size) {
        const ssize_t written = ::write(STDOUT_FILENO, pending + sent, pending_size - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    pending_size = 0;
}

void add_byte(char byte) {
    if (pending_size == sizeof pending) write_pending();
    pending[pending_size++] = byte;
}

}  // namespace

void open_standard_output() {
    struct stat status;
    block_buffered = ::fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
    if (block_buffered) std::atexit(flush);
}

void append(char byte) {
    if (byte == '\n') add_byte('\r');
    add_byte(byte);
}

void append(std::string_view text) {
    for (char byte : text) append(byte);
}

void end_print() {
    if (!block_buffered) write_pending();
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

Decimal::Decimal(long value) : start_(sizeof digits_) {
    // Work on the negative side, where every long fits.
    long rest = value < 0 ? value : -value;
    do {
        digits_[--start_] = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) digits_[--start_] = '-';
}

}  // namespace output
