// SPDX-License-Identifier: MIT
// velmora-quotes: the door's quote data files, checked before a caller meets their faults, and
// made from fortune(6) files. This file reads the command line and hands over to the command.
//
//   velmora-quotes check [--max-lines=N] [DIR]
//   velmora-quotes import [--rot13] [--from=CHARSET] [--max-lines=N] [-o FILE] FILE...

#include <string_view>

#include "common/command_line.hpp"
#include "common/failure_log.hpp"
#include "platform/io.hpp"
#include "quotes/check.hpp"
#include "quotes/import_run.hpp"
#include "quotes/writer.hpp"
#include "text/decimal.hpp"

namespace {

// Findings and data files go to standard output, everything said about the run to standard
// error.
quotes::Writer standard_output(io::standard_output);
quotes::Writer standard_error(io::standard_error);

constexpr command_line::Program velmora_quotes = {
    "velmora-quotes",
    "Usage: velmora-quotes check [--max-lines=N] [DIR]\n"
    "       velmora-quotes import [OPTION]... FILE...\n"
    "The quote data files of the Velmora door.\n"
    "\n"
    "  check   check each data file the door picks from, by VELMORA.INI in DIR\n"
    "          (default: the current directory): findings one a line, as\n"
    "          FILE:LINE: error: TEXT or FILE:LINE: warning: TEXT, notes on how\n"
    "          often each quote is shown, then a summary.\n"
    "  import  turn fortune(6) files (entries between lines holding only %) into one\n"
    "          data file: overstrikes removed, tabs expanded, text made CP437, and\n"
    "          entries that would break the door or that no caller could read left\n"
    "          out, each named on standard error; fewer than two kept, none written.\n"
    "\n"
    "  -o FILE         write the data file to FILE, whole or not at all (default:\n"
    "                  standard output); a FILE replaced keeps its owner and mode\n"
    "  --from=CHARSET  the files' charset, a name iconv --list gives (default UTF-8)\n"
    "  --rot13         decode each entry first, for fortune files kept in rot13\n"
    "  --max-lines=N   keep entries of up to N lines (1 to 25; default 11, what the\n"
    "                  fancy display fits), for the plain style; check takes it too\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 errors found, nothing written or a wrong command line.\n"};

[[noreturn]] void refuse(std::initializer_list<std::string_view> problem) {
    command_line::refuse(velmora_quotes, problem);
}

enum { max_lines = 1, rot13, from, output };

constexpr command_line::Option max_lines_option = {max_lines, "max-lines", '\0',
                                                   command_line::Takes::value};

// --max-lines=N: a plain decimal number from 1 to the most an entry can have.
int read_max_lines(const char* text) {
    long value = 0;
    if (!text::read_decimal(text, quotes::most_entry_lines, value) || value < 1) {
        const text::Decimal most(quotes::most_entry_lines);
        refuse({"option '--max-lines' needs a number from 1 to ", most, ", not '", text, "'"});
    }
    return static_cast<int>(value);
}

int run_check(std::span<char*> words) {
    static constexpr command_line::Option options[] = {max_lines_option};
    command_line::Parser line(velmora_quotes, static_cast<int>(words.size()), words.data(),
                              options, command_line::Operands::mixed);
    int most_lines = 0;
    while (line.next() == max_lines) most_lines = read_max_lines(line.value());
    const std::span<char*> directories = line.operands();
    if (directories.size() > 1)
        refuse({"check takes one directory, and '", directories[1], "' is a second"});
    return quotes::check_directory(directories.empty() ? nullptr : directories[0],
                                   standard_output, most_lines);
}

int run_import(std::span<char*> words) {
    using command_line::Takes;
    static constexpr command_line::Option options[] = {
        max_lines_option,
        {rot13, "rot13", '\0', Takes::nothing},
        {from, "from", '\0', Takes::value},
        {output, "", 'o', Takes::value},
    };
    command_line::Parser line(velmora_quotes, static_cast<int>(words.size()), words.data(),
                              options, command_line::Operands::mixed);
    quotes::ImportRequest request;
    while (const int option = line.next()) {
        const char* value = line.value();
        if (option == max_lines) request.max_lines = read_max_lines(value);
        if (option == rot13) request.rot13 = true;
        if (option == from && *value == '\0') refuse({"option '--from' needs a charset"});
        if (option == from) request.from = value;
        if (option == output && *value == '\0') refuse({"option '-o' needs a file name"});
        if (option == output) request.output = value;
    }
    if (line.operands().empty()) refuse({"import needs at least one fortune file"});
    if (request.from && !quotes::iconv_knows(request.from))
        refuse({"iconv knows no charset '", request.from, "' (iconv --list names them)"});
    request.inputs = line.operands().data();
    request.input_count = static_cast<int>(line.operands().size());
    return quotes::import_fortunes(request, standard_output, standard_error);
}

}  // namespace

int main(int argc, char** argv) {
    failure_log::identify("velmora-quotes", nullptr, failure_log::Shown::standard_error);
    // The command ends the program's own options, which are only -h, --help and --version: the
    // one call answers those and refuses any other. Each command reads its own, from its name on.
    command_line::Parser line(velmora_quotes, argc, argv, {}, command_line::Operands::end_options);
    line.next();
    const std::span<char*> words = line.operands();
    if (words.empty()) refuse({"no command given; the commands are check and import"});
    const std::string_view command = words[0];
    if (command == "check") return run_check(words);
    if (command == "import") return run_import(words);
    refuse({"unknown command '", command, "'"});
}
