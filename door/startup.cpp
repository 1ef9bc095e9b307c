// SPDX-License-Identifier: MIT
#include "door/startup.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/failure_log.hpp"
#include "door/drop_file.hpp"
#include "door/key_wait.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/io.hpp"
#include "platform/network.hpp"
#include "text/ascii.hpp"
#include "text/decimal.hpp"

namespace door {

DisplayOptions load_config() {
    const files::File file = files::open_regular(settings_file_name);
    if (!file.is_open()) {
        const char* reason = files::failure_reason(file.failure(), errno);
        // "Initalization" is the door's own spelling, which sysops know: leave it.
        failure_log::fail({"\n\aRun SETUP again. Initalization failed.\n"}, reason);
    }
    DisplayOptions settings{};
    read_options(file.descriptor(), settings);
    return settings;
}

namespace {

// Reads the start of the file, as much as a BBSDEV.DRP may hold and one byte more, so that a
// longer one is refused rather than cut. The size read, or -1 with errno.
std::ptrdiff_t read_start(int file, char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t count = io::read_some(file, into + got, size - got);
        if (count < 0) return -1;
        if (count == 0) break;
        got += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(got);
}

bool named_bbsdev(std::string_view path) {
    return text::equal_ignoring_case(files::base_name(path), "BBSDEV.DRP");
}

// What the file says: a BBSDEV.DRP parsed whole, any other file through its layout, its start
// first and then the rest as the layout needs it.
bool take_file(int file, CallerFile& caller_file, bool bbsdev) {
    char start[bbsdev_drop::longest_file + 1];
    const std::ptrdiff_t size = read_start(file, start, sizeof start);
    if (size < 0) return false;
    const std::string_view text(start, static_cast<std::size_t>(size));
    const std::int64_t now = wall_clock::now();
    if (bbsdev || named_bbsdev(caller_file.path) || bbsdev_drop::looks_like(text)) {
        bbsdev_drop::parse(text, now, caller_file.caller, caller_file.refusal);
        return true;
    }
    drop_file::DropFileLines lines{};
    lines.layout = &drop_file::layout_for(caller_file.path);
    if (drop_file::take_bytes(lines, text.data(), text.size()) && text.size() == sizeof start &&
        !drop_file::read_lines(file, lines))
        return false;
    drop_file::compose_caller(lines, now, caller_file.caller);
    return true;
}

// Whether the file was read and taken: what it says is to be used.
bool taken(const CallerFile& caller_file) {
    return caller_file.failure == 0 && caller_file.refusal.reason[0] == '\0';
}

// A refusal as the log shows it: "line 12: encoding ...".
const char* refusal_text(const bbsdev_drop::Refusal& refusal) {
    static char text[sizeof refusal.reason + 24];
    if (refusal.line == 0)
        std::snprintf(text, sizeof text, "%s", refusal.reason);
    else
        std::snprintf(text, sizeof text, "line %d: %s", refusal.line, refusal.reason);
    return text;
}

}  // namespace

CallerFile read_caller_file(const char* path, bool bbsdev) {
    CallerFile caller_file{};
    caller_file.path = path;
    const files::File file = files::open_regular(path);
    if (!file.is_open()) {
        caller_file.failure = file.failure();
        caller_file.saved_errno = errno;
        return caller_file;
    }
    if (!take_file(file.descriptor(), caller_file, bbsdev)) {
        caller_file.failure = -1;
        caller_file.saved_errno = errno;
        caller_file.caller = {};
    }
    return caller_file;
}

void attach_caller_line(CallerFile& caller_file, console::SocketTelnet telnet) {
    const CallerLine& line = caller_file.caller.line;
    // Local and stdio logons are on the standard streams, where the door starts.
    if (!taken(caller_file) || line.kind == LineKind::standard_streams) return;
    if (line.socket >= 0 && console::is_socket(line.socket)) {
        console::attach_socket(line.socket, telnet);
        return;
    }
    if (line.kind == LineKind::socket_if_one) {
        // On a board whose standard output is not the caller's, the sysop must learn why the
        // caller saw nothing.
        failure_log::report({"DOOR32.SYS line 2 (\"", line.stated,
                             "\") names no connected socket: the caller is on standard input and "
                             "output"});
        return;
    }
    caller_file.refusal.line = 3;
    std::snprintf(caller_file.refusal.reason, sizeof caller_file.refusal.reason,
                  "descriptor %ld is no connected socket", static_cast<long>(line.socket));
    // A refused file says nothing of the caller.
    caller_file.caller = {};
}

void connect_caller_line(std::uint16_t port, console::SocketTelnet telnet) {
    const console::Handle socket = network::connect_to_local_port(port);
    if (socket < 0) {
        const char* reason = files::failure_reason(-1, errno);
        failure_log::fail({"\n\aError - Can't connect to port ", text::Decimal(port), "\n"},
                          reason);
    }
    console::attach_socket(socket, telnet, console::SocketOrigin::connected_here);
}

void end_waits_at_logoff(const Caller& caller) {
    if (!caller.has_logoff) return;
    const std::int64_t seconds_left = caller.logoff - wall_clock::now();
    end_waits_at(monotonic_clock::now_ms() + seconds_left * 1000);
}

void take_caller_name(const CallerFile& caller_file, char (&caller_name)[caller_name_size]) {
    if (!taken(caller_file)) {
        const char* reason =
            caller_file.failure != 0
                ? files::failure_reason(caller_file.failure, caller_file.saved_errno)
                : refusal_text(caller_file.refusal);
        failure_log::fail({"\n\aError - Can't read ", caller_file.path, "\n"}, reason);
    }
    std::memcpy(caller_name, caller_file.caller.name, sizeof caller_file.caller.name);
}

DisplayCues derive_cues(const char* caller_name) {
    DisplayCues cues{};
    cues.short_name = std::strlen(caller_name) <= 5;
    cues.odd_hour = wall_clock::local(wall_clock::now()).fields.tm_hour % 2 != 0;
    cues.scroll_lock_off = !console::scroll_lock_on();
    return cues;
}

void capitalize_name(char* name) {
    const std::size_t length = std::strlen(name);
    for (std::size_t at = 0; at < length; ++at) {
        const bool word_start = at == 0 || name[at - 1] == ' ' || name[at - 1] == '.';
        name[at] = word_start ? text::to_upper(name[at]) : text::to_lower(name[at]);
        if (at >= 2 && name[at - 1] == 'c' && name[at - 2] == 'M') name[at] = text::to_upper(name[at]);
    }
}

}  // namespace door
