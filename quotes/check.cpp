#include "quotes/check.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config.hpp"
#include "door/quote.hpp"
#include "platform/files.hpp"
#include "quotes/layout.hpp"
#include "quotes/reader.hpp"
#include "quotes/scanner.hpp"

namespace quotes {
namespace {

enum class Severity { error, warning, note };

// Where findings go.
Writer* output = nullptr;
// The door directory as given, with a slash, put before every file name; empty for the current
// directory.
char prefix[PATH_MAX];
std::size_t prefix_size = 0;
// The settings the door will read.
DisplayOptions options{};
// Errors and warnings written so far.
int errors = 0, warnings = 0;
// Data files checked, quotes in them, and the share of all logons that fail.
int data_files = 0;
std::int64_t quote_count = 0;
double failing_share = 0;

// prefix followed by name, NUL-terminated, for open(2) and for the findings.
struct Path {
    char text[PATH_MAX + 16];
    std::string_view view() const { return text; }
};

Path path_of(std::string_view name) {
    Path path{};
    std::memcpy(path.text, prefix, prefix_size);
    name.copy(path.text + prefix_size, std::min(name.size(), sizeof path.text - prefix_size - 1));
    return path;
}

// "NAME:LINE: error: ", or without the line when it is 0.
void begin(std::string_view name, std::int64_t line, Severity severity) {
    output->put(name);
    if (line > 0) output->put(':').number(line);
    if (severity == Severity::error) ++errors, output->put(": error: ");
    if (severity == Severity::warning) ++warnings, output->put(": warning: ");
    if (severity == Severity::note) output->put(": note: ");
}

// A share of logons as a percentage: three significant digits, at least one decimal.
struct Percent {
    char text[40];
    operator std::string_view() const { return text; }
};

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

void put_hex(unsigned value) {
    constexpr char digits[] = "0123456789ABCDEF";
    output->put(digits[value >> 4 & 0xF]).put(digits[value & 0xF]);
}

// ---------------------------------------------------------------------------------------------
// One data file

// What the scan of one data file reports into.
struct FileReport {
    std::string_view name;
    double share;        // of all logons that pick this file
    std::int64_t length;
    Severity layout;     // errors where the fancy display is on, warnings otherwise
    int line_feed_limit;

    // Of all logons, the share that lands on `positions` of this file.
    double logons(std::int64_t positions) const {
        return length > 0 ? share * static_cast<double>(positions) / static_cast<double>(length)
                          : 0;
    }
};

void report_line(void* context, const LineFinding& finding) {
    const FileReport& file = *static_cast<FileReport*>(context);
    switch (finding.fault) {
    case LineFault::wide:
        begin(file.name, finding.line, file.layout);
        output->put("line is ").number(finding.value).put(" columns wide; at most ");
        output->number(max_columns).put(" fit\n");
        break;
    case LineFault::tab:
        begin(file.name, finding.line, Severity::warning);
        output->put("tab; colour shifting shows it as one blank, and without it the terminal "
                    "moves to the next 8-column stop\n");
        break;
    case LineFault::escape:
        begin(file.name, finding.line, Severity::error);
        output->put("ESC byte; a control sequence in a quote can change the caller's terminal\n");
        break;
    case LineFault::nul:
        begin(file.name, finding.line, Severity::error);
        output->put("NUL byte; the door's search for the quote's marks stops there, and logons "
                    "that reach it fail\n");
        break;
    case LineFault::control: {
        const auto byte = static_cast<unsigned>(finding.value);
        begin(file.name, finding.line, Severity::warning);
        output->put("control byte 0x");
        put_hex(byte);
        output->put(" (").put(byte < 0x20 ? control_names[byte] : "DEL");
        output->put("); the caller's terminal acts on it instead of showing it\n");
        break;
    }
    case LineFault::utf8:
        begin(file.name, finding.line, Severity::warning);
        output->put("bytes");
        for (int at = 0; at < finding.byte_count; ++at) {
            output->put(' ');
            put_hex(finding.bytes[at]);
        }
        output->put(" look like UTF-8; the file is probably not CP437, and callers see ");
        output->number(finding.byte_count).put(" glyphs for that letter\n");
        break;
    }
}

void report_quote(void* context, const QuoteRecord& quote) {
    FileReport& file = *static_cast<FileReport*>(context);
    if (quote.line_feeds > file.line_feed_limit) {
        begin(file.name, quote.line, file.layout);
        output->put("quote has ").number(quote.line_feeds).put(" line feeds; the fancy display");
        output->put(" fits at most ").number(file.line_feed_limit).put(" on ");
        output->number(screen_rows).put(" rows (key prompt ");
        output->put(options.pause_after ? "on)\n" : "off)\n");
    }
    if (quote.length > 0 && !quote.ends_with_line_end) {
        begin(file.name, quote.line, file.layout);
        output->put("quote does not end with a line end; its last line and the caller box's top "
                    "border share a row\n");
    }
    if (quote.window_fails > 0) {
        begin(file.name, quote.line, Severity::error);
        const std::int64_t with_marks = quote.picks + quote.length + 1;
        output->put("this quote and the one before it take ").number(with_marks);
        output->put(" bytes with their marks, more than the door's ").number(window_size);
        output->put("-byte window: ").put(percent(file.logons(quote.window_fails)));
        output->put(" of logons fail\n");
    }
}

// The marks, the chances and the file's share, once the scan has seen every byte.
void report_totals(const FileReport& file, const ScanTotals& totals) {
    if (totals.marks == 0) {
        begin(file.name, 0, Severity::error);
        output->put("no # mark; the door shows the text between two marks: ");
        output->put(percent(file.logons(totals.failing))).put(" of logons fail\n");
    } else if (totals.marks == 1) {
        const bool some_fail = totals.failing > 0;
        begin(file.name, totals.mark_line, some_fail ? Severity::error : Severity::warning);
        output->put("the only # mark; the door shows the text between two marks: ");
        if (some_fail)
            output->put(percent(file.logons(totals.failing))).put(" of logons fail\n");
        else
            output->put("it finds one only while its window holds the whole file twice\n");
    } else {
        const QuoteRecord& most = totals.most;
        const QuoteRecord& least = totals.least;
        begin(file.name, most.line, Severity::note);
        output->put("most likely quote: ").put(percent(file.logons(most.shown)));
        output->put(" of logons\n");
        begin(file.name, least.line, Severity::note);
        output->put("least likely quote: ");
        if (least.shown == 0) {
            output->put("never shown\n");
        } else {
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.1f",
                          static_cast<double>(most.shown) / static_cast<double>(least.shown));
            output->put(percent(file.logons(least.shown))).put(" of logons; the most ");
            output->put("likely one comes ").put(ratio).put(" times as often\n");
        }
    }
    if (totals.bytes > reachable_bytes) {
        begin(file.name, 0, Severity::note);
        output->put("the door's positions reach only its first ").number(reachable_bytes);
        output->put(" bytes; these chances count every byte\n");
    }
    begin(file.name, 0, Severity::note);
    output->number(totals.quotes).put(totals.quotes == 1 ? " quote in " : " quotes in ");
    output->number(totals.bytes).put(" bytes, picked at ").put(percent(file.share));
    output->put(" of logons");
    if (totals.failing > 0)
        output->put("; ").put(percent(file.logons(totals.failing))).put(" of logons fail on it");
    output->put('\n');
}

// Why a data file the door picks gives it nothing to show.
void report_unusable(std::string_view name, double share, std::string_view reason) {
    begin(name, 0, Severity::error);
    output->put(reason).put("; the door picks it at ").put(percent(share));
    output->put(" of logons, and they fail\n");
    failing_share += share;
}

void check_data_file(int number, int count) {
    char name[sizeof "VELMORA.-32768"];
    std::snprintf(name, sizeof name, "VELMORA.%d", number);
    const Path path = path_of(name);
    const double share = double(draws_picking(number, count)) / generator_draws;
    ++data_files;

    const int file = files::open_regular(path.text);
    if (file == files::not_regular) {
        report_unusable(path.view(), share, "not a regular file");
        return;
    }
    if (file < 0) {
        report_unusable(path.view(), share, errno == ENOENT ? "missing" : std::strerror(errno));
        return;
    }
    struct stat status;
    if (::fstat(file, &status) != 0) {
        report_unusable(path.view(), share, std::strerror(errno));
        ::close(file);
        return;
    }
    if (status.st_size == 0) {
        report_unusable(path.view(), share, "empty");
        ::close(file);
        return;
    }
    ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);

    FileReport report{};
    report.name = path.view();
    report.share = share;
    report.length = status.st_size;
    report.layout = options.fancy ? Severity::error : Severity::warning;
    report.line_feed_limit = max_line_feeds(options.time_date, options.pause_after);
    ScanSettings settings;
    settings.window = window_size;
    settings.max_columns = max_columns;
    settings.max_line_feeds = report.line_feed_limit;
    DataScanner scanner(settings, {&report, report_line, report_quote});
    {
        BlockReader reader(file);
        for (;;) {
            const unsigned char* bytes = nullptr;
            const ssize_t size = reader.next(bytes);
            if (size < 0) {
                begin(path.view(), 0, Severity::error);
                output->put("cannot be read: ").put(std::strerror(reader.error())).put('\n');
                ::close(file);
                return;
            }
            if (size == 0) break;
            scanner.feed(bytes, static_cast<std::size_t>(size));
        }
    }
    ::close(file);
    // The length that was read is the one that counts, should the file have changed meanwhile.
    const ScanTotals totals = scanner.finish();
    report.length = totals.bytes;
    report_totals(report, totals);
    quote_count += totals.quotes;
    failing_share += report.logons(totals.failing);
}

// ---------------------------------------------------------------------------------------------
// The directory

// The data files from this number on are never picked.
int first_unused = 0;

// The number in a name "VELMORA.<digits>", or -1.
long data_file_number(const char* name) {
    constexpr std::string_view stem = "VELMORA.";
    if (std::strncmp(name, stem.data(), stem.size()) != 0) return -1;
    const char* digits = name + stem.size();
    if (*digits == '\0' || std::strlen(digits) > 9) return -1;
    for (const char* at = digits; *at; ++at)
        if (*at < '0' || *at > '9') return -1;
    return std::strtol(digits, nullptr, 10);
}

// A data file the door never opens: beyond the count, or with a name it never forms.
int never_picked(const dirent* entry) {
    const long number = data_file_number(entry->d_name);
    if (number < 0) return 0;
    const bool canonical = entry->d_name[8] != '0' || entry->d_name[9] == '\0';
    return number >= first_unused || !canonical;
}

int by_number(const dirent** first, const dirent** second) {
    const long a = data_file_number((*first)->d_name), b = data_file_number((*second)->d_name);
    return a != b ? (a < b ? -1 : 1) : std::strcmp((*first)->d_name, (*second)->d_name);
}

void note_unused_files(const char* directory, int count) {
    dirent** entries = nullptr;
    const int found = ::scandir(directory ? directory : ".", &entries, never_picked, by_number);
    for (int index = 0; index < found; ++index) {
        const Path path = path_of(entries[index]->d_name);
        begin(path.view(), 0, Severity::note);
        output->put("never shown; file_count is ").number(count).put('\n');
        std::free(entries[index]);
    }
    std::free(entries);
}

void write_summary() {
    output->number(data_files).put(data_files == 1 ? " data file, " : " data files, ");
    output->number(quote_count).put(quote_count == 1 ? " quote: " : " quotes: ");
    output->number(errors).put(errors == 1 ? " error, " : " errors, ");
    output->number(warnings).put(warnings == 1 ? " warning" : " warnings");
    if (failing_share > 0) output->put("; ").put(percent(failing_share)).put(" of logons fail");
    output->put('\n');
}

}  // namespace

int check_directory(const char* directory, Writer& out) {
    output = &out;
    prefix_size = 0;
    if (directory) {
        const std::size_t length = std::strlen(directory);
        if (length + 2 > sizeof prefix) {
            out.put("velmora-quotes: the directory name is too long\n");
            return 1;
        }
        std::memcpy(prefix, directory, length);
        prefix_size = length;
        if (length == 0 || directory[length - 1] != '/') prefix[prefix_size++] = '/';
    }

    const Path settings = path_of(config_file_name);
    // A FIFO or a device must not hang the check, as it cannot hang the door.
    const int file = files::open_regular(settings.text);
    if (file < 0) {
        begin(settings.view(), 0, Severity::error);
        out.put("cannot be opened: ")
            .put(file == files::not_regular ? "not a regular file" : std::strerror(errno));
        out.put("; the door stops at every logon\n");
        failing_share = 1;
    } else {
        read_options(file, options);
        ::close(file);
        const int count = options.file_count;
        if (count == 0) {
            begin(settings.view(), 0, Severity::error);
            out.put("file_count is 0; the door has no data file to pick, and every logon fails\n");
            failing_share = 1;
        } else if (count < 0) {
            begin(settings.view(), 0, Severity::warning);
            out.put("file_count is ").number(count).put("; the door takes it as ").number(-count);
            out.put(", but setup should hold a positive count\n");
        }
        const int files = count < 0 ? -count : count;
        for (int number = 0; number < files; ++number) check_data_file(number, count);
        first_unused = files;
        note_unused_files(directory, count);
    }
    write_summary();
    out.flush();
    return errors > 0 ? 1 : 0;
}

}  // namespace quotes
