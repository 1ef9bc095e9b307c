// SPDX-License-Identifier: MIT
#include "door/bbsdev_drop.hpp"

#include <cstring>
#include <initializer_list>

#include "common/cp437.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace door::bbsdev_drop {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The line types a door may meet: those this door serves, and the hardware ones it has no way
// to drive.
constexpr std::string_view served_lines[] = {"local", "stdio", "socket"};
constexpr std::string_view hardware_lines[] = {"serial", "winserial", "uart", "fossil"};

template <std::size_t count>
constexpr bool listed(std::string_view type, const std::string_view (&types)[count]) {
    for (std::string_view listed_type : types)
        if (type == listed_type) return true;
    return false;
}

// size bytes of text from at on, as far as text goes: substr without its exception, which would
// make the door need the C++ library at run time.
constexpr std::string_view part(std::string_view text, std::size_t at,
                                std::size_t size = std::string_view::npos) {
    if (at > text.size()) at = text.size();
    const std::size_t left = text.size() - at;
    return {text.data() + at, size < left ? size : left};
}

bool all_digits(std::string_view value) {
    if (value.empty()) return false;
    for (char byte : value)
        if (!text::is_digit(byte)) return false;
    return true;
}

// A number of at most 9 digits, so that it cannot overflow; -1 for anything else.
long small_number(std::string_view value) {
    if (!all_digits(value) || value.size() > 9) return -1;
    long number = 0;
    for (char byte : value) number = number * 10 + (byte - '0');
    return number;
}

// The reason, pieced together; a value is quoted with its control characters shown as '?' and
// cut, so that a log line stays one readable line.
class Reason {
public:
    Reason(Refusal& refusal, int line) : refusal_(refusal) {
        refusal_.line = line;
        refusal_.reason[0] = '\0';
    }
    Reason& text(std::string_view piece) {
        for (char byte : piece) add(byte);
        return *this;
    }
    Reason& quoted(std::string_view value) {
        add('\'');
        // Whole characters only, C1 controls shown as C0 ones are.
        constexpr std::size_t longest_shown = 40;
        std::size_t at = 0;
        while (at < value.size()) {
            const text::LogPiece piece = text::log_piece(value, at);
            if (at + piece.size > longest_shown) break;
            if (piece.control)
                add('?');
            else
                text({value.data() + at, piece.size});
            at += piece.size;
        }
        if (at < value.size()) text("...");
        add('\'');
        return *this;
    }

private:
    void add(char byte) {
        if (size_ + 1 >= sizeof refusal_.reason) return;
        refusal_.reason[size_++] = byte;
        refusal_.reason[size_] = '\0';
    }
    Refusal& refusal_;
    std::size_t size_ = 0;
};

// The file split at its line ends, CR LF or LF. A CR anywhere else is refused.
struct Lines {
    std::string_view line[line_count];
    int count;  // every line of the file, those past line_count too
};

bool split(std::string_view file, Lines& lines, Refusal& refusal) {
    lines.count = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at < file.size(); ++at) {
        if (file[at] == '\r' && (at + 1 == file.size() || file[at + 1] != '\n')) {
            Reason(refusal, lines.count + 1).text("a CR that is not part of a CR LF line end");
            return false;
        }
        if (file[at] != '\n') continue;
        const std::size_t end = at > start && file[at - 1] == '\r' ? at - 1 : at;
        if (lines.count < line_count) lines.line[lines.count] = part(file, start, end - start);
        ++lines.count;
        start = at + 1;
    }
    if (start < file.size()) {  // a last line without its line end
        if (lines.count < line_count) lines.line[lines.count] = part(file, start);
        ++lines.count;
    }
    return true;
}

// The whole file as UTF-8: false, with the line of the first byte that is not.
bool valid_utf8(std::string_view file, Refusal& refusal) {
    int line = 1;
    for (std::size_t at = 0; at < file.size();) {
        if (file[at] == '\n') ++line;
        if (text::decode_utf8(file.data(), file.size(), at) == text::not_a_character) {
            Reason(refusal, line).text("not valid UTF-8");
            return false;
        }
    }
    return true;
}

// Line 1: MAJOR.MINOR, each of digits.
bool version(std::string_view value, long& major, long& minor) {
    const std::size_t dot = value.find('.');
    if (dot == value.npos) return false;
    major = small_number(part(value, 0, dot));
    minor = small_number(part(value, dot + 1));
    return major >= 0 && minor >= 0;
}

// The shape of the file: its version and its number of lines.
bool check_shape(std::string_view file, Lines& lines, Refusal& refusal) {
    if (file.size() > longest_file) {
        Reason(refusal, 0).text("longer than 16384 bytes");
        return false;
    }
    if (file.starts_with(byte_order_mark)) {
        Reason(refusal, 1).text("a byte-order mark before the version");
        return false;
    }
    if (!valid_utf8(file, refusal) || !split(file, lines, refusal)) return false;
    long major = 0, minor = 0;
    if (lines.count == 0 || !version(lines.line[0], major, minor)) {
        Reason(refusal, 1).text("the version ").quoted(lines.count ? lines.line[0] : "")
            .text(" is not MAJOR.MINOR");
        return false;
    }
    if (major != 1) {
        Reason(refusal, 1).text("version ").quoted(lines.line[0])
            .text(": only major version 1 is read");
        return false;
    }
    if (lines.count < line_count) {
        Reason(refusal, lines.count + 1).text("missing: version 1 has 19 lines");
        return false;
    }
    if (minor == 0 && lines.count > line_count) {
        Reason(refusal, line_count + 1).text("version 1.0 has 19 lines, this file more");
        return false;
    }
    return true;
}

// Lines 2 and 3: the caller's line and its parameters.
bool check_caller_line(const Lines& lines, Caller& caller, Refusal& refusal) {
    const std::string_view type = lines.line[1], parameters = lines.line[2];
    if (listed(type, hardware_lines)) {
        Reason(refusal, 2).text("line type ").quoted(type)
            .text(" is hardware, which this door cannot drive");
        return false;
    }
    if (!listed(type, served_lines)) {
        Reason(refusal, 2).text("unknown line type ").quoted(type);
        return false;
    }
    caller.line.socket = -1;
    if (type != "socket") {
        // local (a sysop at the board's console) and stdio alike: the standard streams.
        caller.line.kind = LineKind::standard_streams;
        if (parameters.empty()) return true;
        Reason(refusal, 3).text("a parameter ").quoted(parameters).text(" for line type ")
            .quoted(type).text(", which takes none");
        return false;
    }
    caller.line.kind = LineKind::socket;
    caller.line.socket = small_number(parameters);
    if (caller.line.socket >= 0) return true;
    Reason(refusal, 3).text("the socket ").quoted(parameters).text(" is no descriptor number");
    return false;
}

bool is_dimension(std::string_view value) {
    const long number = small_number(value);
    return number >= 1 && number <= 65535;
}

// Line 6, a dimension, as the door counts columns: a width past that is the widest it counts.
std::int16_t terminal_width(std::string_view value) {
    const long columns = small_number(value);
    return static_cast<std::int16_t>(columns < INT16_MAX ? columns : INT16_MAX);
}

bool is_yes_or_no(std::string_view value) { return value == "Y" || value == "N"; }

// A BCP 47 tag's shape: subtags of 1 to 8 letters and digits joined by '-', the first of 2 to 8
// letters, or x or i (private use, the old registered tags).
bool is_language_tag(std::string_view value) {
    std::size_t subtags = 0, at = 0;
    while (at <= value.size()) {
        std::size_t end = value.find('-', at);
        if (end == value.npos) end = value.size();
        const std::string_view subtag = part(value, at, end - at);
        if (subtag.empty() || subtag.size() > 8) return false;
        for (char byte : subtag)
            if (!text::is_alphanumeric(byte) || (subtags == 0 && !text::is_letter(byte)))
                return false;
        if (subtags == 0 && subtag.size() == 1 && subtag != "x" && subtag != "X" &&
            subtag != "i" && subtag != "I")
            return false;
        ++subtags;
        at = end + 1;
    }
    return subtags > 0;
}

bool is_access_level(std::string_view value) {
    return all_digits(value) || value == "sysop" || value == "cosysop";
}

// Line 12: the names IANA registers for the two charsets the door sends, in any case.
bool encoding_named(std::string_view name, Encoding& encoding) {
    for (std::string_view cp437_name : {"IBM437", "cp437", "437", "csPC8CodePage437"}) {
        if (!text::equal_ignoring_case(name, cp437_name)) continue;
        encoding = Encoding::cp437;
        return true;
    }
    for (std::string_view utf8_name : {"UTF-8", "csUTF8"}) {
        if (!text::equal_ignoring_case(name, utf8_name)) continue;
        encoding = Encoding::utf8;
        return true;
    }
    return false;
}

// A line whose value breaks its rule, as the rule says.
struct Rule {
    int line;
    bool (*holds)(std::string_view value);
    std::string_view says;
};

bool not_empty(std::string_view value) { return !value.empty(); }
bool is_node(std::string_view value) { return small_number(value) >= 0; }

// An alias with something left to show once its control characters are dropped.
bool shows_something(std::string_view alias) {
    char shown[longest_name + 1];
    name_in_cp437(alias, shown);
    return shown[0] != '\0';
}

// The rules of the lines before the time of logoff, and of those after the encoding.
constexpr Rule rules_before[] = {
    {4, shows_something, "an alias, with more than control characters"},
    {5, not_empty, "a user key"},
    {6, is_dimension, "a screen width of 1 to 65535"},
    {7, is_dimension, "a screen height of 1 to 65535"},
    {8, is_yes_or_no, "Y or N for ANSI"},
    {9, is_yes_or_no, "Y or N for RIP"},
};
constexpr Rule rules_after[] = {
    {13, is_language_tag, "a language tag such as en-US"},
    {15, not_empty, "the board's name"},
    {17, is_access_level, "an access level: digits, sysop or cosysop"},
    {18, is_node, "a node number"},
    {19, is_yes_or_no, "Y or N for the operator's display"},
};

template <std::size_t Count>
bool check_rules(const Lines& lines, const Rule (&rules)[Count], Refusal& refusal) {
    for (const Rule& rule : rules) {
        const std::string_view value = lines.line[rule.line - 1];
        if (rule.holds(value)) continue;
        Reason reason(refusal, rule.line);
        if (value.empty())
            reason.text("empty");
        else
            reason.quoted(value);
        reason.text(", where the format wants ").text(rule.says);
        return false;
    }
    return true;
}

// Lines 11 and 12: the time of logoff and the encoding.
bool check_logoff_and_encoding(const Lines& lines, std::int64_t now, Caller& caller,
                               Refusal& refusal) {
    const std::string_view logoff = lines.line[10], encoding = lines.line[11];
    caller.has_logoff = !logoff.empty();
    caller.logoff = 0;
    if (caller.has_logoff && !utc_time(logoff, caller.logoff)) {
        Reason(refusal, 11).text("the time of logoff ").quoted(logoff)
            .text(" is no RFC 3339 time in UTC");
        return false;
    }
    if (caller.has_logoff && caller.logoff <= now) {
        Reason(refusal, 11).text("the time of logoff ").quoted(logoff).text(" has passed");
        return false;
    }
    if (encoding_named(encoding, caller.encoding)) return true;
    Reason(refusal, 12).text("encoding ").quoted(encoding)
        .text(" is not one the door sends (IBM437 or UTF-8)");
    return false;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, from year 0 on.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

bool leap_year(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

long days_in_month(long year, long month) {
    constexpr long days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// A letter CP437 lacks, as its plain form, from U+00C0 to U+017F; '?' where there is none, and a
// digit for a two-letter form (see two_letter_forms).
constexpr std::string_view latin_plain_forms =
    "AAAAAA?CEEEEIIIIDNOOOOO?OUUUUY0?aaaaaa?ceeeeiiiidnooooo?ouuuuy1y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi23JjKk?LlLlLlLl"
    "LlNnNnNn?NnOoOoOo45RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
constexpr std::string_view two_letter_forms[] = {"TH", "th", "IJ", "ij", "OE", "oe"};

// The CP437 bytes for one character of a name; empty for a control character.
std::string_view cp437_bytes(char32_t character, char& byte) {
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return {};
    if (character < 0x80) {
        byte = static_cast<char>(character);
        return {&byte, 1};
    }
    for (unsigned index = 0; index < 128; ++index) {
        if (cp437::high_glyphs[index] != character) continue;
        byte = static_cast<char>(0x80 + index);
        return {&byte, 1};
    }
    byte = '?';
    if (character >= 0xC0 && character <= 0x17F) {
        byte = latin_plain_forms[character - 0xC0];
        if (text::is_digit(byte)) return two_letter_forms[byte - '0'];
    } else if (character == 0x2018 || character == 0x2019) {
        byte = '\'';
    } else if (character == 0x2013 || character == 0x2014) {
        byte = '-';
    }
    return {&byte, 1};
}

}  // namespace

bool looks_like(std::string_view start) {
    if (start.starts_with(byte_order_mark)) start.remove_prefix(byte_order_mark.size());
    const std::size_t first_end = start.find_first_of("\r\n");
    if (first_end == start.npos) return false;
    long major = 0, minor = 0;
    if (!version(part(start, 0, first_end), major, minor)) return false;
    std::size_t second = first_end + 1;
    if (start[first_end] == '\r' && second < start.size() && start[second] == '\n') ++second;
    const std::size_t second_end = start.find_first_of("\r\n", second);
    if (second_end == start.npos) return false;
    const std::string_view type = part(start, second, second_end - second);
    return listed(type, served_lines) || listed(type, hardware_lines);
}

bool parse(std::string_view file, std::int64_t now, Caller& caller, Refusal& refusal) {
    // Line by line, so that a file with several faults is refused for its first.
    Lines lines{};
    Caller read{};
    if (!check_shape(file, lines, refusal) || !check_caller_line(lines, read, refusal) ||
        !check_rules(lines, rules_before, refusal) ||
        !check_logoff_and_encoding(lines, now, read, refusal) ||
        !check_rules(lines, rules_after, refusal))
        return false;
    name_in_cp437(lines.line[3], read.name);
    read.terminal.text_only = lines.line[7] == "N";
    read.terminal.columns = terminal_width(lines.line[5]);
    caller = read;
    return true;
}

void name_in_cp437(std::string_view utf8, char* cp437) {
    std::size_t size = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t character = text::decode_utf8(utf8.data(), utf8.size(), at);
        char byte;
        const std::string_view bytes = cp437_bytes(character, byte);
        if (size + bytes.size() > longest_name) break;
        if (!bytes.empty()) std::memcpy(cp437 + size, bytes.data(), bytes.size());
        size += bytes.size();
    }
    cp437[size] = '\0';
}

bool utc_time(std::string_view text, std::int64_t& seconds) {
    // YYYY-MM-DDTHH:MM:SS, then fractional seconds, then Z or +00:00.
    if (text.size() < 20) return false;
    for (std::size_t at : {4u, 7u}) if (text[at] != '-') return false;
    for (std::size_t at : {13u, 16u}) if (text[at] != ':') return false;
    if (text[10] != 'T' && text[10] != 't') return false;
    auto field = [&](std::size_t at, std::size_t size) {
        return small_number(part(text, at, size));
    };
    const long year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const long hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    std::string_view rest = part(text, 19);
    if (rest.starts_with('.')) {
        std::size_t digits = 1;
        while (digits < rest.size() && text::is_digit(rest[digits])) ++digits;
        if (digits == 1) return false;
        rest.remove_prefix(digits);
    }
    if (rest != "Z" && rest != "z" && rest != "+00:00") return false;
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

}  // namespace door::bbsdev_drop
