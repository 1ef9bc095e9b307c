// SPDX-License-Identifier: MIT
#pragma once
// Failures: each is shown where the program shows its output and also goes to the system log
// (syslog(3), facility LOG_USER, priority LOG_ERR; journalctl -t velmora) and to a log file of
// the sysop's choice. Nothing is logged on success, and the door and setup write nothing to
// standard error.

#include <initializer_list>
#include <string_view>

namespace failure_log {

// Where fail shows its message.
enum class Shown {
    standard_output,  // through the output stream, as every other byte the caller sees
    standard_error,   // a tool on the operator's terminal
};

// The program's name in the log ("velmora", "velmora-setup", "velmora-quotes") and, for the
// door, the caller file that every entry names. Costs nothing until a failure is reported.
void identify(const char* ident, const char* caller_file = nullptr,
              Shown shown = Shown::standard_output);

// Also appends each failure, as one dated line, to the file at path (--log=FILE). Writing it
// never blocks and never fails a run; a file that cannot be written is left alone.
void also_log_to(const char* path);

// Logs one failure message, given in the pieces it is printed in, without its bell and line
// ends, then its reason when there is one (the system's text for an errno, "not a regular
// file"), then the door directory and the caller file.
void report(std::initializer_list<std::string_view> message, std::string_view reason = {});

// The one way a program of ours stops on a failure: reports the message with its reason, shows
// the message alone as given, and ends the program with exit code 1.
[[noreturn]] void fail(std::initializer_list<std::string_view> message,
                       std::string_view reason = {});

// As fail, with a hint shown after the message that the log leaves out: what to try instead
// ("Try 'velmora --help'.").
[[noreturn]] void fail_with_hint(std::string_view message, std::string_view hint);

}  // namespace failure_log
