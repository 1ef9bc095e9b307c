// velmora-quotes: the door's quote data files, checked before a caller meets their faults, and
// made from fortune(6) files.
//
//   velmora-quotes check [DIR]
//   velmora-quotes import [--rot13] [--from=CHARSET] [-o FILE] FILE...

#include <cerrno>
#include <clocale>
#include <cstring>
#include <getopt.h>
#include <initializer_list>
#include <string_view>
#include <unistd.h>

#include "common/failure_log.hpp"
#include "common/version.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/io.hpp"
#include "quotes/check.hpp"
#include "quotes/import.hpp"
#include "quotes/writer.hpp"

namespace {

constexpr int exit_usage = 2;

// Findings and data files go to standard output, everything said about the run to standard
// error.
quotes::Writer standard_output(STDOUT_FILENO);
quotes::Writer standard_error(STDERR_FILENO);

constexpr std::string_view help_text =
    "Usage: velmora-quotes check [DIR]\n"
    "       velmora-quotes import [--rot13] [--from=CHARSET] [-o FILE] FILE...\n"
    "\n"
    "The quote data files of the Velmora door.\n"
    "\n"
    "  check   check each data file the door picks from, by VELMORA.INI in DIR\n"
    "          (default: the current directory). Findings come one a line, as\n"
    "          FILE:LINE: error: TEXT or FILE:LINE: warning: TEXT, with notes on how\n"
    "          often each quote is shown, then a summary.\n"
    "  import  turn fortune(6) files (entries between lines holding only %) into a\n"
    "          data file: overstrikes removed, tabs expanded, text made CP437, and\n"
    "          entries that would break the door or show mostly ? left out. Standard\n"
    "          error says what was kept and why the rest was dropped; with fewer\n"
    "          than two kept, nothing is written.\n"
    "\n"
    "  -o FILE         write the data file to FILE, whole or not at all (default:\n"
    "                  standard output); a FILE replaced keeps its owner and mode\n"
    "  --from=CHARSET  the files' charset, one iconv --list names (default: UTF-8)\n"
    "  --rot13         decode each entry first, for fortune files kept in rot13\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 errors found or nothing written, 2 a wrong command line.\n";

// One line naming what is wrong with the command line, then exit status 2.
[[noreturn]] void usage_error(std::initializer_list<std::string_view> problem) {
    standard_error.put("velmora-quotes: ");
    for (std::string_view piece : problem) standard_error.put(piece);
    standard_error.put("; try 'velmora-quotes --help'\n").flush();
    _exit(exit_usage);
}

struct ImportOptions {
    bool rot13 = false;
    const char* from = nullptr;    // the input's charset; null: UTF-8
    const char* output = nullptr;  // the data file; null: standard output
};

// Parses the options before the command (first_operand_ends: the command ends them) or of a
// command (import: those of import too); returns with optind at the first operand.
void parse_options(int argc, char** argv, const option* long_options, ImportOptions* import,
                   bool first_operand_ends = false) {
    optind = 0;
    opterr = 0;
    const char* short_options = first_operand_ends ? "+:h" : import ? ":ho:" : ":h";
    for (;;) {
        const int found = getopt_long(argc, argv, short_options, long_options, nullptr);
        switch (found) {
        case -1:
            return;
        case 'h':
            standard_output.put(help_text).flush();
            _exit(0);
        case 'V':
            standard_output.put("velmora-quotes (Velmora) ").put(velmora_version).put('\n');
            standard_output.flush();
            _exit(0);
        case 'r':
            import->rot13 = true;
            continue;
        case 'f':
            import->from = optarg;
            continue;
        case 'o':
            import->output = optarg;
            continue;
        case ':':
            usage_error({"option '", argv[optind - 1], "' needs ",
                         optopt == 'f' ? "a charset" : "a file name"});
        default:
            usage_error({"unknown option '", argv[optind - 1], "'"});
        }
    }
}

int run_check(int argc, char** argv) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {}};
    parse_options(argc, argv, long_options, nullptr);
    if (argc - optind > 1)
        usage_error({"check takes one directory, and '", argv[optind + 1], "' is a second"});
    return quotes::check_directory(optind < argc ? argv[optind] : nullptr, standard_output);
}

// ---------------------------------------------------------------------------------------------
// import

constexpr std::string_view drop_words[quotes::drop_reasons] = {
    "with a # mark", "with control bytes", "too wide", "too tall", "mostly ?"};

// The input file being read, for the notes about it, and its charset as the command line named
// it.
const char* input_name = "";
std::string_view input_charset = "UTF-8";

// The data file: standard output, or the new version of the file -o names, which replaces it
// only once it is whole.
files::Replacement replacement;
bool replacing = false;

bool send_to_replacement(void* context, const char* bytes, std::size_t size) {
    return files::write_replacement(*static_cast<files::Replacement*>(context), bytes, size);
}

quotes::Writer replacement_output(send_to_replacement, &replacement);
quotes::Writer* data_output = &standard_output;
const char* data_name = "standard output";

// A failure that ends the run: the data file as it was, the message on standard error and in the
// log, exit status 1.
[[noreturn]] void fail(std::string_view what, std::string_view why) {
    if (replacing) {
        replacement_output.discard();
        files::cancel_replacement(replacement);
    }
    replacing = false;
    if (data_output == &standard_output) standard_output.flush();
    standard_error.flush();
    failure_log::fail({"velmora-quotes: ", what, ": ", why, "\n"});
}

void write_data(void*, const char* bytes, std::size_t size) {
    // A data file that cannot be written ends the run at once, before the rest of the input.
    if (data_output->put(std::string_view(bytes, size)).failed())
        fail(data_name, std::strerror(data_output->error()));
}

void note_dropped(void*, const quotes::DroppedEntry& entry) {
    standard_error.put(input_name).put(':').number(entry.line).put(": note: entry dropped: ");
    switch (entry.reason) {
    case quotes::DropReason::mark:
        standard_error.put("it holds a #, which the door takes for a quote's end\n");
        break;
    case quotes::DropReason::control:
        standard_error.put("it holds control bytes\n");
        break;
    case quotes::DropReason::wide:
        standard_error.put("a line is ").number(entry.value).put(" columns wide; at most ");
        standard_error.number(screen_layout::max_columns).put(" fit\n");
        break;
    case quotes::DropReason::tall:
        standard_error.put("it has ").number(entry.value).put(" lines; at most ");
        standard_error.number(quotes::max_entry_lines);
        standard_error.put(" fit the fancy display with the time panel and the key prompt\n");
        break;
    case quotes::DropReason::unreadable:
        standard_error.number(entry.value).put(" of its ").number(entry.letters);
        standard_error.put(" letters would show as ?, which no caller can read\n");
        break;
    }
}

void warn_undecodable(void*, std::int64_t line) {
    standard_error.put(input_name).put(':').number(line).put(": warning: not ");
    standard_error.put(input_charset).put("; the bytes that are not became ?, here and later in ");
    standard_error.put("the file; name its charset with --from=CHARSET\n");
}

void warn_no_glyph(void*, std::int64_t line, char32_t character) {
    char code[16] = "U+";
    std::size_t size = 2;
    const int digits = character > 0xFFFF ? (character > 0xFFFFF ? 6 : 5) : 4;
    for (int digit = digits - 1; digit >= 0; --digit)
        code[size++] = "0123456789ABCDEF"[(character >> (4 * digit)) & 0xF];
    standard_error.put(input_name).put(':').number(line).put(": warning: ");
    standard_error.put(std::string_view(code, size));
    standard_error.put(" has no CP437 glyph and became ?, the first such character in the file\n");
}

int open_input(const char* name) {
    return std::string_view(name) == "-" ? STDIN_FILENO : files::open_input(name);
}

// The summary line: what was kept, what was dropped and why, and what became '?'; or why
// nothing was written.
void summarize(const quotes::ImportCounts& counts, bool written) {
    std::int64_t dropped = 0;
    for (std::int64_t count : counts.dropped) dropped += count;
    standard_error.put("velmora-quotes: kept ").number(counts.kept).put(" of ");
    standard_error.number(counts.entries).put(counts.entries == 1 ? " entry" : " entries");
    if (written || dropped > 0) standard_error.put(", dropped ").number(dropped);
    const char* separator = ": ";
    for (int reason = 0; reason < quotes::drop_reasons; ++reason) {
        if (counts.dropped[reason] == 0) continue;
        standard_error.put(separator).number(counts.dropped[reason]).put(' ');
        standard_error.put(drop_words[reason]);
        separator = ", ";
    }
    if (!written) {
        standard_error.put(dropped > 0 ? "; " : ": ");
        standard_error.put("too few for a data file, which needs at least two quotes; nothing "
                           "written\n");
        return;
    }
    const std::int64_t stand_ins = counts.no_glyph + counts.undecodable;
    if (stand_ins > 0) {
        standard_error.put("; ").number(stand_ins);
        standard_error.put(stand_ins == 1 ? " character became ?" : " characters became ?");
        separator = ": ";
        if (counts.no_glyph > 0) {
            standard_error.put(separator).number(counts.no_glyph).put(" with no CP437 glyph");
            separator = ", ";
        }
        if (counts.undecodable > 0) {
            standard_error.put(separator).number(counts.undecodable);
            standard_error.put(" not ").put(input_charset);
        }
    }
    standard_error.put('\n');
}

int run_import(int argc, char** argv) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'V'},
                                          {"rot13", no_argument, nullptr, 'r'},
                                          {"from", required_argument, nullptr, 'f'},
                                          {}};
    ImportOptions options;
    parse_options(argc, argv, long_options, &options);
    if (options.from && *options.from == '\0') usage_error({"--from= names no charset"});
    if (options.output && *options.output == '\0') usage_error({"-o names no file"});
    if (optind == argc) usage_error({"import needs at least one fortune file"});

    // Transliteration follows the character type locale; this one is always there.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    quotes::Importer importer(options.rot13, {nullptr, write_data, note_dropped,
                                              warn_undecodable, warn_no_glyph},
                              options.from);
    if (!importer.knows_charset())
        usage_error({"iconv knows no charset '", options.from, "' (iconv --list names them)"});
    if (!importer.ready()) fail("UTF-8 to CP437", std::strerror(errno));
    if (options.from) input_charset = options.from;

    // Every input is there before anything is written.
    for (int index = optind; index < argc; ++index) {
        const int file = open_input(argv[index]);
        if (file < 0) fail(argv[index], files::failure_reason(file, errno));
        if (file != STDIN_FILENO) ::close(file);
    }
    if (options.output) {
        // A kill mid-import takes the unfinished file with it.
        console::take_over_signals();
        if (!files::start_replacement(replacement, options.output))
            fail(options.output, std::strerror(errno));
        replacing = true;
        data_output = &replacement_output;
        data_name = options.output;
    }

    static unsigned char block[1 << 16];
    for (int index = optind; index < argc; ++index) {
        input_name = argv[index];
        const int file = open_input(input_name);
        if (file < 0) fail(input_name, files::failure_reason(file, errno));
        for (;;) {
            const ssize_t count = io::read_some(file, block, sizeof block);
            if (count < 0) fail(input_name, files::failure_reason(-1, errno));
            if (count == 0) break;
            importer.feed(block, static_cast<std::size_t>(count));
        }
        importer.end_file();
        if (file != STDIN_FILENO) ::close(file);
    }
    const quotes::ImportCounts counts = importer.finish();

    if (counts.kept < 2) {
        // The door needs two marks; an old data file stays as it was.
        if (replacing) files::cancel_replacement(replacement);
        replacing = false;
        summarize(counts, false);
        standard_error.flush();
        return 1;
    }
    if (!data_output->flush()) fail(data_name, std::strerror(data_output->error()));
    if (replacing) {
        replacing = false;
        if (!files::finish_replacement(replacement)) fail(data_name, std::strerror(errno));
    }
    summarize(counts, true);
    standard_error.flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    failure_log::identify("velmora-quotes", nullptr, failure_log::Shown::standard_error);
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {}};
    parse_options(argc, argv, long_options, nullptr, true);
    if (optind == argc) usage_error({"no command given; the commands are check and import"});
    const std::string_view command = argv[optind];
    // Each command parses its own options, from its name on.
    argc -= optind;
    argv += optind;
    if (command == "check") return run_check(argc, argv);
    if (command == "import") return run_import(argc, argv);
    usage_error({"unknown command '", command, "'"});
}
