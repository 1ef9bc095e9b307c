// SPDX-License-Identifier: MIT
#include "quotes/check.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/settings.hpp"
#include "common/data_files.hpp"
#include "common/screen_layout.hpp"
#include "platform/files.hpp"
#include "platform/io.hpp"
#include "platform/temporary_files.hpp"
#include "quotes/scanner.hpp"
#include "text/ascii.hpp"

namespace quotes {
namespace {

enum class Severity { error, warning, note };

// prefix followed by name, NUL-terminated, for open(2) and for the findings.
struct Path {
    char text[PATH_MAX + 16];
    std::string_view view() const { return text; }
};

// A quote, by where it is and the share of all logons that show it.
struct QuoteChance {
    Path file{};
    std::int64_t line = 0;
    double share = -1;  // below 0: none yet
};

// One run of check: where its findings go, the settings the door will read, and what has been
// counted so far.
struct Run {
    Run(Writer& writer, int most_lines) : out(writer), max_lines(most_lines) {}

    Writer& out;
    // The most lines a quote may have on the plain style, as --max-lines says; 0: not said.
    int max_lines;
    // The door directory as given, with a slash, put before every file name; empty for the
    // current directory.
    char prefix[PATH_MAX] = {};
    std::size_t prefix_size = 0;
    DisplayOptions settings{};
    // Errors and warnings written so far.
    int errors = 0, warnings = 0;
    // Data files checked, quotes in them, and the share of all logons that fail.
    int data_files = 0;
    std::int64_t quote_count = 0;
    double failing_share = 0;
    // Over all data files with a ring of quotes: how many, and the most and least likely quote.
    int rings = 0;
    QuoteChance most{}, least{};
};

// The bytes of a data file, read in turn into this one block.
unsigned char block[1 << 16];

Path path_of(const Run& run, std::string_view name) {
    Path path{};
    std::memcpy(path.text, run.prefix, run.prefix_size);
    name.copy(path.text + run.prefix_size,
              std::min(name.size(), sizeof path.text - run.prefix_size - 1));
    return path;
}

// "NAME:LINE: error: ", or without the line when it is 0.
void begin(Run& run, std::string_view name, std::int64_t line, Severity severity) {
    run.out.put(name);
    if (line > 0) run.out.put(':').number(line);
    if (severity == Severity::error) ++run.errors, run.out.put(": error: ");
    if (severity == Severity::warning) ++run.warnings, run.out.put(": warning: ");
    if (severity == Severity::note) run.out.put(": note: ");
}

// A share of logons as a percentage: three significant digits, at least one decimal.
struct Percent {
    char text[40];
    operator std::string_view() const { return text; }
};

// How many times as often the most likely quote comes as the least likely one.
struct Ratio {
    char text[32];
    operator std::string_view() const { return text; }
};

Ratio ratio(double most, double least) {
    Ratio text;
    std::snprintf(text.text, sizeof text.text, "%.1f", most / least);
    return text;
}

Percent percent(double share) {
    double value = share * 100;
    int decimals = 1;
    for (double scaled = value; scaled > 0 && scaled < 10 && decimals < 15; scaled *= 10)
        ++decimals;
    Percent text;
    std::snprintf(text.text, sizeof text.text, "%.*f%%", decimals, value);
    return text;
}

// The names of the C0 control bytes.
constexpr std::string_view control_names[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

void put_hex(Writer& out, unsigned value) {
    constexpr char digits[] = "0123456789ABCDEF";
    out.put(digits[value >> 4 & 0xF]).put(digits[value & 0xF]);
}

// ---------------------------------------------------------------------------------------------
// One data file

// What the scan of one data file reports into.
struct FileReport {
    Run* run;
    std::string_view name;
    double share;        // of all logons that pick this file
    std::int64_t length;
    Severity layout;     // errors where the fancy display is on, warnings otherwise
    int line_feed_limit;
    bool fancy_limit;    // the limit is the fancy display's, not --max-lines's

    // Of all logons, the share that lands on `positions` of this file.
    double logons(std::int64_t positions) const {
        return length > 0 ? share * static_cast<double>(positions) / static_cast<double>(length)
                          : 0;
    }
};

void report_line(const FileReport& file, const LineFinding& finding) {
    Run& run = *file.run;
    Writer& out = run.out;
    switch (finding.fault) {
    case LineFault::wide:
        begin(run, file.name, finding.line, file.layout);
        out.put("line is ").number(finding.value).put(" columns wide; at most ");
        out.number(screen_layout::max_columns).put(" fit\n");
        break;
    case LineFault::tab:
        begin(run, file.name, finding.line, Severity::warning);
        out.put("tab; colour shifting shows it as one blank, and without it the terminal moves "
                "to the next 8-column stop\n");
        break;
    case LineFault::escape:
        begin(run, file.name, finding.line, Severity::error);
        out.put("ESC byte; a control sequence in a quote can change the caller's terminal\n");
        break;
    case LineFault::nul:
        begin(run, file.name, finding.line, Severity::error);
        out.put("NUL byte; the door's search for the quote's marks stops there, and logons that "
                "reach it fail\n");
        break;
    case LineFault::control: {
        const auto byte = static_cast<unsigned>(finding.value);
        begin(run, file.name, finding.line, Severity::warning);
        out.put("control byte 0x");
        put_hex(out, byte);
        out.put(" (").put(byte < 0x20 ? control_names[byte] : "DEL");
        out.put("); the caller's terminal acts on it instead of showing it\n");
        break;
    }
    case LineFault::utf8:
        begin(run, file.name, finding.line, Severity::warning);
        out.put("bytes");
        for (int at = 0; at < finding.byte_count; ++at) {
            out.put(' ');
            put_hex(out, finding.bytes[at]);
        }
        out.put(" look like UTF-8; the file is probably not CP437, and callers see ");
        out.number(finding.byte_count).put(" glyphs for that letter\n");
        break;
    case LineFault::iac:
        begin(run, file.name, finding.line, Severity::warning);
        out.put("byte 0xFF; telnet takes it for the start of a command, so a board that passes "
                "it on undoubled (Synchronet's Standard I/O, Mystic on Linux, WWIV) loses it and "
                "the byte after it\n");
        break;
    }
}

void report_quote(const FileReport& file, const QuoteRecord& quote) {
    Run& run = *file.run;
    Writer& out = run.out;
    if (quote.blank) {
        // The door shows a blank screen where the quote should be.
        begin(run, file.name, quote.line, quote.shown > 0 ? Severity::error : Severity::warning);
        out.put("empty quote; ");
        if (quote.shown > 0)
            out.put(percent(file.logons(quote.shown))).put(" of logons show nothing\n");
        else
            out.put("no logon shows it\n");
    }
    if (quote.line_feeds > file.line_feed_limit) {
        begin(run, file.name, quote.line, file.layout);
        out.put("quote has ").number(quote.line_feeds).put(" line feeds; ");
        if (file.fancy_limit) {
            out.put("the fancy display fits at most ").number(file.line_feed_limit).put(" on ");
            out.number(screen_layout::screen_rows).put(" rows (key prompt ");
            out.put(run.settings.pause_after ? "on)\n" : "off)\n");
        } else {
            out.put("--max-lines=").number(run.max_lines).put(" allows ");
            out.number(file.line_feed_limit).put(", one after its mark and one a line\n");
        }
    }
    if (!quote.blank && !quote.ends_with_line_end) {
        begin(run, file.name, quote.line, file.layout);
        out.put("quote does not end with a line end; its last line and the caller box's top "
                "border share a row\n");
    }
    if (quote.window_fails > 0) {
        begin(run, file.name, quote.line, Severity::error);
        const std::int64_t with_marks = quote.picks + quote.length + 1;
        out.put("this quote and the one before it take ").number(with_marks);
        out.put(" bytes with their marks, more than the door's ");
        out.number(static_cast<std::int64_t>(data_files::window_size));
        out.put("-byte window: ").put(percent(file.logons(quote.window_fails)));
        out.put(" of logons fail\n");
    }
}

// The marks, the chances and the file's share, once the scan has seen every byte.
void report_totals(Run& run, const FileReport& file, const ScanTotals& totals) {
    Writer& out = run.out;
    if (totals.marks == 0) {
        begin(run, file.name, 0, Severity::error);
        out.put("no # mark; the door shows the text between two marks: ");
        out.put(percent(file.logons(totals.failing))).put(" of logons fail\n");
    } else if (totals.marks == 1) {
        const bool some_fail = totals.failing > 0;
        begin(run, file.name, totals.mark_line, some_fail ? Severity::error : Severity::warning);
        out.put("the only # mark; the door shows the text between two marks: ");
        if (some_fail)
            out.put(percent(file.logons(totals.failing))).put(" of logons fail\n");
        else
            out.put("it finds one only while its window holds the whole file twice\n");
    } else {
        const QuoteRecord& most = totals.most;
        const QuoteRecord& least = totals.least;
        begin(run, file.name, most.line, Severity::note);
        out.put("most likely quote: ").put(percent(file.logons(most.shown)));
        out.put(" of logons\n");
        begin(run, file.name, least.line, Severity::note);
        out.put("least likely quote: ");
        if (least.shown == 0) {
            out.put("never shown\n");
        } else {
            out.put(percent(file.logons(least.shown))).put(" of logons; the most likely one ");
            out.put("comes ").put(ratio(double(most.shown), double(least.shown)));
            out.put(" times as often\n");
        }
    }
    if (totals.bytes > data_files::reachable_bytes) {
        begin(run, file.name, 0, Severity::note);
        out.put("the door's positions reach only its first ").number(data_files::reachable_bytes);
        out.put(" bytes; these chances count every byte\n");
    }
    begin(run, file.name, 0, Severity::note);
    out.number(totals.quotes).put(totals.quotes == 1 ? " quote in " : " quotes in ");
    out.number(totals.bytes).put(" bytes, picked at ").put(percent(file.share));
    out.put(" of logons");
    if (totals.failing > 0)
        out.put("; ").put(percent(file.logons(totals.failing))).put(" of logons fail on it");
    out.put('\n');
}

// Why a data file the door picks gives it nothing to show.
void report_unusable(Run& run, std::string_view name, double share, std::string_view reason) {
    begin(run, name, 0, Severity::error);
    run.out.put(reason).put("; the door picks it at ").put(percent(share));
    run.out.put(" of logons, and they fail\n");
    run.failing_share += share;
}

// The most line feeds a quote may have: what the fancy display fits with the settings in force,
// or on the plain style what --max-lines allows, the mark's line feed and one a line.
int line_feed_limit(const Run& run) {
    if (run.max_lines > 0 && !run.settings.fancy) return run.max_lines + 1;
    return screen_layout::fancy::max_line_feeds(run.settings.time_date, run.settings.pause_after);
}

// The file's most and least likely quotes among those of all data files.
void count_chances(Run& run, const FileReport& file, const ScanTotals& totals) {
    if (totals.marks < 2) return;
    ++run.rings;
    const auto note = [&](QuoteChance& chance, const QuoteRecord& quote) {
        chance.file = Path{};
        file.name.copy(chance.file.text, std::min(file.name.size(), sizeof chance.file.text - 1));
        chance.line = quote.line;
        chance.share = file.logons(quote.shown);
    };
    // Ties go to the earlier file, as within a file to the earlier quote.
    if (file.logons(totals.most.shown) > run.most.share) note(run.most, totals.most);
    if (run.least.share < 0 || file.logons(totals.least.shown) < run.least.share)
        note(run.least, totals.least);
}

void check_data_file(Run& run, int number, int count) {
    const Path path = path_of(run, data_files::FileName(number));
    const double share =
        double(data_files::draws_picking(number, count)) / data_files::generator_draws;
    ++run.data_files;

    const files::File file = files::open_regular(path.text);
    if (!file.is_open()) {
        const int error = errno;
        report_unusable(run, path.view(), share,
                        file.failure() == -1 && error == ENOENT
                            ? "missing"
                            : files::failure_reason(file.failure(), error));
        return;
    }
    const std::int64_t length = files::size_of(file.descriptor());
    if (length < 0) {
        report_unusable(run, path.view(), share, files::failure_reason(-1, errno));
        return;
    }
    if (length == 0) {
        report_unusable(run, path.view(), share, "empty");
        return;
    }

    FileReport report{};
    report.run = &run;
    report.name = path.view();
    report.share = share;
    report.length = length;
    report.layout = run.settings.fancy ? Severity::error : Severity::warning;
    report.line_feed_limit = line_feed_limit(run);
    report.fancy_limit = run.max_lines == 0 || run.settings.fancy;
    ScanSettings settings;
    settings.max_line_feeds = report.line_feed_limit;
    const auto on_line = [&report](const LineFinding& finding) { report_line(report, finding); };
    const auto on_quote = [&report](const QuoteRecord& quote) { report_quote(report, quote); };
    DataScanner scanner(settings, {on_line, on_quote});
    for (;;) {
        const ssize_t size = io::read_some(file.descriptor(), block, sizeof block);
        if (size < 0) {
            const int error = errno;
            begin(run, path.view(), 0, Severity::error);
            run.out.put("cannot be read: ").put(files::failure_reason(-1, error)).put('\n');
            return;
        }
        if (size == 0) break;
        scanner.feed(block, static_cast<std::size_t>(size));
    }
    // The length that was read is the one that counts, should the file have changed meanwhile.
    const ScanTotals totals = scanner.finish();
    report.length = totals.bytes;
    report_totals(run, report, totals);
    run.quote_count += totals.quotes;
    run.failing_share += report.logons(totals.failing);
    count_chances(run, report, totals);
}

// How uneven the rotation is over all data files: each file takes its share of logons whatever
// its number of quotes, so a quote of a small file comes far more often than one of a large.
void report_rotation(Run& run) {
    if (run.rings < 2) return;
    begin(run, run.least.file.view(), run.least.line, Severity::note);
    run.out.put("least likely quote of all ").number(run.rings).put(" data files: ");
    if (run.least.share <= 0) {
        run.out.put("never shown\n");
        return;
    }
    run.out.put(percent(run.least.share)).put(" of logons; the most likely one, ");
    run.out.put(run.most.file.view()).put(':').number(run.most.line).put(", comes ");
    run.out.put(ratio(run.most.share, run.least.share)).put(" times as often\n");
}

// ---------------------------------------------------------------------------------------------
// The directory

// The number in a name "VELMORA.<digits>", or -1.
long data_file_number(const char* name) {
    const std::string_view stem = data_files::name_stem;
    if (std::strncmp(name, stem.data(), stem.size()) != 0) return -1;
    const char* digits = name + stem.size();
    if (*digits == '\0' || std::strlen(digits) > 9) return -1;
    for (const char* at = digits; *at; ++at)
        if (!text::is_digit(*at)) return -1;
    return std::strtol(digits, nullptr, 10);
}

// What a save that was cut short leaves: "VELMORA.INI." and six letters or digits.
bool is_interrupted_save(const char* name) {
    return temporary_files::is_temporary_name(name, settings_file_name);
}

// The names in the door directory that get a line of their own, gathered from one listing.
struct Listing {
    using Name = char[24];  // fits "VELMORA.999999999" and "VELMORA.INI.XXXXXX"

    int first_unused = -1;   // data files from this number on are never picked; -1: none noted
    Name* names = nullptr;   // from malloc, as many as the directory holds of them
    std::size_t count = 0, room = 0;
};

// The order they are reported in: the data files by number, then the temporary files.
int listed_order(const void* first, const void* second) {
    const char* a = *static_cast<const Listing::Name*>(first);
    const char* b = *static_cast<const Listing::Name*>(second);
    const auto order = [](const char* name) {
        const long number = data_file_number(name);
        return number >= 0 ? number : LONG_MAX;
    };
    const long x = order(a), y = order(b);
    return x != y ? (x < y ? -1 : 1) : std::strcmp(a, b);
}

// A data file the door never opens (beyond the count, or with a name it never forms), or the
// remains of an interrupted save.
bool gets_a_line(const Listing& listing, const char* name) {
    if (is_interrupted_save(name)) return true;
    const long number = data_file_number(name);
    if (number < 0 || listing.first_unused < 0) return false;
    const char* digits = name + data_files::name_stem.size();
    const bool canonical = digits[0] != '0' || digits[1] == '\0';
    return number >= listing.first_unused || !canonical;
}

void take_name(Listing& listing, const char* name) {
    if (!gets_a_line(listing, name)) return;
    if (listing.count == listing.room) {
        const std::size_t room = listing.room == 0 ? 16 : listing.room * 2;
        void* const grown = std::realloc(listing.names, room * sizeof(Listing::Name));
        if (!grown) return;
        listing.names = static_cast<Listing::Name*>(grown);
        listing.room = room;
    }
    std::strcpy(listing.names[listing.count++], name);
}

// first_unused: the data files from this number on are never picked, or -1 when the settings
// could not be read.
void report_directory(Run& run, const char* directory, int first_unused) {
    Listing listing;
    listing.first_unused = first_unused;
    if (files::for_each_name(directory,
                             [&listing](const char* name) { take_name(listing, name); }) &&
        listing.count > 1)
        std::qsort(listing.names, listing.count, sizeof(Listing::Name), listed_order);
    for (std::size_t index = 0; index < listing.count; ++index) {
        const char* name = listing.names[index];
        const Path path = path_of(run, name);
        if (is_interrupted_save(name)) {
            begin(run, path.view(), 0, Severity::warning);
            run.out.put("stray temporary file of an interrupted save; remove it\n");
        } else {
            begin(run, path.view(), 0, Severity::note);
            run.out.put("never shown; file_count is ").number(run.settings.file_count);
            run.out.put('\n');
        }
    }
    std::free(listing.names);
}

void write_summary(Run& run) {
    Writer& out = run.out;
    out.number(run.data_files).put(run.data_files == 1 ? " data file, " : " data files, ");
    out.number(run.quote_count).put(run.quote_count == 1 ? " quote: " : " quotes: ");
    out.number(run.errors).put(run.errors == 1 ? " error, " : " errors, ");
    out.number(run.warnings).put(run.warnings == 1 ? " warning" : " warnings");
    if (run.failing_share > 0) out.put("; ").put(percent(run.failing_share)).put(" of logons fail");
    out.put('\n');
}

}  // namespace

int check_directory(const char* directory, Writer& out, int max_lines) {
    Run run(out, max_lines);
    if (directory) {
        const std::size_t length = std::strlen(directory);
        if (length + 2 > sizeof run.prefix) {
            out.put("velmora-quotes: the directory name is too long\n");
            return 1;
        }
        std::memcpy(run.prefix, directory, length);
        run.prefix_size = length;
        if (length == 0 || directory[length - 1] != '/') run.prefix[run.prefix_size++] = '/';
    }

    const Path settings = path_of(run, settings_file_name);
    // A FIFO or a device must not hang the check, as it cannot hang the door.
    files::File file = files::open_regular(settings.text);
    int first_unused = -1;
    if (!file.is_open()) {
        const int error = errno;
        begin(run, settings.view(), 0, Severity::error);
        out.put("cannot be opened: ").put(files::failure_reason(file.failure(), error));
        out.put("; the door stops at every logon\n");
        run.failing_share = 1;
    } else {
        read_options(file.descriptor(), run.settings);
        file.close();
        const int count = run.settings.file_count;
        if (count == 0) {
            begin(run, settings.view(), 0, Severity::error);
            out.put("file_count is 0; the door has no data file to pick, and every logon fails\n");
            run.failing_share = 1;
        } else if (count < 0) {
            begin(run, settings.view(), 0, Severity::warning);
            out.put("file_count is ").number(count).put("; the door takes it as ").number(-count);
            out.put(", but setup should hold a positive count\n");
        }
        const int files = count < 0 ? -count : count;
        for (int number = 0; number < files; ++number) check_data_file(run, number, count);
        report_rotation(run);
        first_unused = files;
    }
    report_directory(run, directory, first_unused);
    write_summary(run);
    out.flush();
    return run.errors > 0 ? 1 : 0;
}

}  // namespace quotes
