// SPDX-License-Identifier: MIT
#pragma once
// velmora-quotes import: fortune files in, one data file out, and on the message stream what
// became of every entry.

#include "quotes/import.hpp"
#include "quotes/writer.hpp"

namespace quotes {

// What the command line asks of an import.
struct ImportRequest {
    bool rot13 = false;
    const char* from = nullptr;    // the input's charset; null: UTF-8
    const char* output = nullptr;  // the data file; null: the data stream
    int max_lines = max_entry_lines;
    char** inputs = nullptr;       // the fortune files, "-" for standard input
    int input_count = 0;
};

// Imports the request's files: the data file goes to `output` or to the data stream, notes and
// the summary to `messages`. Returns 0 when at least two entries were kept and written, and 1,
// writing nothing, when fewer were; a file that cannot be read or written ends the program with
// exit code 1 and the data file as it was. The charset must be one iconv knows.
int import_fortunes(const ImportRequest& request, Writer& data, Writer& messages);

}  // namespace quotes
