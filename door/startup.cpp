// SPDX-License-Identifier: MIT
#include "door/startup.hpp"

#include <cerrno>
#include <cstring>

#include "common/failure_log.hpp"
#include "door/drop_file.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "text/ascii.hpp"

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

CallerFile read_caller_file(const char* path) {
    CallerFile caller_file{path, {}, 0, 0};
    caller_file.lines.layout = &drop_file::layout_for(path);
    const files::File file = files::open_regular(path);
    if (!file.is_open()) {
        caller_file.failure = file.failure();
        caller_file.saved_errno = errno;
        return caller_file;
    }
    if (!drop_file::read_lines(file.descriptor(), caller_file.lines)) {
        caller_file.failure = -1;
        caller_file.saved_errno = errno;
    }
    return caller_file;
}

namespace {

// A DOOR32.SYS that says telnet (comm type 2) with a handle other than 0 that is no connected
// socket: on a board whose standard output is not the caller's, the sysop must learn why the
// caller saw nothing.
void report_no_socket(const drop_file::DropFileLines& lines) {
    constexpr int telnet_line = 2;
    const drop_file::CallerLine line = drop_file::compose_caller_line(lines);
    if (lines.layout->comm_type_line == 0 || line.comm_type != telnet_line || line.handle == 0)
        return;
    failure_log::report({"DOOR32.SYS line 2 (\"", {lines.handle.bytes, lines.handle.size},
                         "\") names no connected socket: the caller is on standard input and "
                         "output"});
}

}  // namespace

void attach_caller_line(const CallerFile& caller_file, console::SocketTelnet telnet) {
    if (caller_file.failure != 0) return;
    const std::intptr_t socket = drop_file::named_socket(caller_file.lines);
    if (socket >= 0)
        console::attach_socket(socket, telnet);
    else
        report_no_socket(caller_file.lines);
}

void take_caller_name(const CallerFile& caller_file, char (&caller_name)[caller_name_size]) {
    if (caller_file.failure != 0) {
        const char* reason = files::failure_reason(caller_file.failure, caller_file.saved_errno);
        failure_log::fail({"\n\aError - Can't read ", caller_file.path, "\n"}, reason);
    }
    drop_file::compose_name(caller_file.lines, caller_name);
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
