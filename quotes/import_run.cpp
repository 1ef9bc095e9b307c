// SPDX-License-Identifier: MIT
#include "quotes/import_run.hpp"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/failure_log.hpp"
#include "platform/charset.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/io.hpp"

namespace quotes {
namespace {

constexpr std::string_view drop_words[drop_reasons] = {
    "with a # mark", "with control bytes", "too wide", "too tall", "mostly ?",
    "with a whole word as ?"};

// One run of import: where the data file and the messages go, and the input being read.
struct ImportRun {
    ImportRun(const ImportRequest& asked, Writer& data_stream, Writer& message_stream)
        : request(asked), data(data_stream), messages(message_stream), output(&data_stream) {
        if (request.from) input_charset = request.from;
    }

    const ImportRequest& request;
    Writer& data;
    Writer& messages;
    // The input file being read, for the notes about it, and its charset as the command line
    // named it.
    const char* input_name = "";
    std::string_view input_charset = "UTF-8";
    // Each input's descriptor, from its one open until it has been read.
    int* inputs = nullptr;
    // The data file: the data stream, or the new version of the file -o names, which replaces
    // it only once it is whole.
    files::Replacement replacement;
    bool replacing = false;
    Writer replacement_output{replacement};
    Writer* output;
    const char* output_name = "standard output";
};

// A failure that ends the run: the data file as it was, the message on the message stream and in
// the log, exit status 1.
[[noreturn]] void fail(ImportRun& run, std::string_view what, std::string_view why) {
    if (run.replacing) {
        run.replacement_output.discard();
        files::cancel_replacement(run.replacement);
    }
    run.replacing = false;
    if (run.output == &run.data) run.data.flush();
    run.messages.flush();
    failure_log::fail({"velmora-quotes: ", what, ": ", why, "\n"});
}

void write_data(ImportRun& run, const char* bytes, std::size_t size) {
    // A data file that cannot be written ends the run at once, before the rest of the input.
    if (run.output->put(std::string_view(bytes, size)).failed())
        fail(run, run.output_name, std::strerror(run.output->error()));
}

void note_dropped(ImportRun& run, const DroppedEntry& entry) {
    Writer& out = run.messages;
    out.put(run.input_name).put(':').number(entry.line).put(": note: entry dropped: ");
    switch (entry.reason) {
    case DropReason::mark:
        out.put("it holds a #, which the door takes for a quote's end\n");
        break;
    case DropReason::control:
        out.put("it holds control bytes\n");
        break;
    case DropReason::wide:
        out.put("a line is ").number(entry.value).put(" columns wide; at most ");
        out.number(screen_layout::max_columns).put(" fit\n");
        break;
    case DropReason::tall:
        out.put("it has ").number(entry.value).put(" lines");
        if (run.request.max_lines == max_entry_lines) {
            out.put("; at most ").number(max_entry_lines);
            out.put(" fit the fancy display with the time panel and the key prompt\n");
        } else {
            out.put(", more than --max-lines=").number(run.request.max_lines).put(" allows\n");
        }
        break;
    case DropReason::unreadable:
        out.number(entry.value).put(" of its ").number(entry.letters);
        out.put(" letters would show as ?, which no caller can read\n");
        break;
    case DropReason::lost_word:
        out.put("a word of ").number(entry.value).put(entry.value == 1 ? " letter" : " letters");
        out.put(" would show only as ?, which no caller can read\n");
        break;
    }
}

void warn_undecodable(ImportRun& run, std::int64_t line) {
    Writer& out = run.messages;
    out.put(run.input_name).put(':').number(line).put(": warning: not ");
    out.put(run.input_charset).put("; the bytes that are not became ?, here and later in ");
    out.put("the file; name its charset with --from=CHARSET\n");
}

void put_hex(Writer& out, std::uint32_t value, int digits) {
    for (int digit = digits - 1; digit >= 0; --digit)
        out.put("0123456789ABCDEF"[(value >> (4 * digit)) & 0xF]);
}

void warn_no_glyph(ImportRun& run, std::int64_t line, char32_t character,
                   unsigned char control_byte) {
    Writer& out = run.messages;
    out.put(run.input_name).put(':').number(line).put(": warning: U+");
    put_hex(out, character, character > 0xFFFF ? (character > 0xFFFFF ? 6 : 5) : 4);
    if (control_byte == 0) {
        out.put(" has no CP437 glyph");
    } else {
        // CP437 draws it, but only where the byte is one that terminals act on.
        out.put(" is CP437's 0x");
        put_hex(out, control_byte, 2);
        out.put(", a control byte that terminals act on instead of showing,");
    }
    out.put(" and became ?, the first such character in the file\n");
}

// Every input is there before anything is written. Each is opened once, here, and stays open
// until it is read: a FIFO closed and opened again would leave its writer with no reader.
void open_inputs(ImportRun& run) {
    const auto count = static_cast<std::size_t>(run.request.input_count);
    run.inputs = static_cast<int*>(std::malloc((count ? count : 1) * sizeof *run.inputs));
    if (!run.inputs) fail(run, "velmora-quotes", std::strerror(errno));
    for (std::size_t index = 0; index < count; ++index) {
        const char* name = run.request.inputs[index];
        if (std::string_view(name) == "-") {
            run.inputs[index] = io::standard_input;
            continue;
        }
        files::File file = files::open_input(name);
        if (!file.is_open()) fail(run, name, files::failure_reason(file.failure(), errno));
        run.inputs[index] = file.release();
    }
}

void start_output(ImportRun& run) {
    const char* name = run.request.output;
    if (!name) return;
    // A kill mid-import takes the unfinished file with it.
    console::take_over_signals();
    if (!files::start_replacement(run.replacement, name)) fail(run, name, std::strerror(errno));
    run.replacing = true;
    run.output = &run.replacement_output;
    run.output_name = name;
}

void read_inputs(ImportRun& run, Importer& importer) {
    static unsigned char block[1 << 16];
    for (int index = 0; index < run.request.input_count; ++index) {
        run.input_name = run.request.inputs[index];
        const int file = run.inputs[index];
        // Standard input stays open; every other input closes once read.
        const files::File opened(file == io::standard_input ? -1 : file);
        for (;;) {
            const ssize_t count = io::read_some(file, block, sizeof block);
            if (count < 0) fail(run, run.input_name, files::failure_reason(-1, errno));
            if (count == 0) break;
            importer.feed(block, static_cast<std::size_t>(count));
        }
        importer.end_file();
    }
    std::free(run.inputs);
    run.inputs = nullptr;
}

// The data file whole, or with fewer than two entries none at all: the door needs two marks,
// and an old data file stays as it was.
bool finish_output(ImportRun& run, const ImportCounts& counts) {
    if (counts.kept < 2) {
        if (run.replacing) files::cancel_replacement(run.replacement);
        run.replacing = false;
        return false;
    }
    if (!run.output->flush()) fail(run, run.output_name, std::strerror(run.output->error()));
    if (run.replacing) {
        run.replacing = false;
        if (!files::finish_replacement(run.replacement))
            fail(run, run.output_name, std::strerror(errno));
    }
    return true;
}

// What was transliterated and what became '?', after the summary's counts of entries.
void summarize_characters(ImportRun& run, const ImportCounts& counts) {
    Writer& out = run.messages;
    if (counts.transliterated > 0) {
        out.put("; ").number(counts.transliterated);
        out.put(counts.transliterated == 1 ? " character" : " characters").put(" transliterated");
    }
    const std::int64_t stand_ins = counts.no_glyph + counts.control_glyph + counts.undecodable;
    if (stand_ins == 0) return;
    out.put("; ").number(stand_ins);
    out.put(stand_ins == 1 ? " character became ?" : " characters became ?");
    const char* separator = ": ";
    const auto part = [&](std::int64_t count, std::string_view what, std::string_view more = {}) {
        if (count == 0) return;
        out.put(separator).number(count).put(what).put(more);
        separator = ", ";
    };
    part(counts.no_glyph, " with no CP437 glyph");
    part(counts.control_glyph, " with a CP437 glyph only at a control byte");
    part(counts.undecodable, " not ", run.input_charset);
}

// The summary line: what was kept, what was dropped and why, and what became '?'; or why
// nothing was written.
void summarize(ImportRun& run, const ImportCounts& counts, bool written) {
    Writer& out = run.messages;
    std::int64_t dropped = 0;
    for (std::int64_t count : counts.dropped) dropped += count;
    out.put("velmora-quotes: kept ").number(counts.kept).put(" of ");
    out.number(counts.entries).put(counts.entries == 1 ? " entry" : " entries");
    if (written || dropped > 0) out.put(", dropped ").number(dropped);
    const char* separator = ": ";
    for (int reason = 0; reason < drop_reasons; ++reason) {
        if (counts.dropped[reason] == 0) continue;
        out.put(separator).number(counts.dropped[reason]).put(' ').put(drop_words[reason]);
        separator = ", ";
    }
    if (written) {
        summarize_characters(run, counts);
        out.put('\n');
    } else {
        out.put(dropped > 0 ? "; " : ": ");
        out.put("too few for a data file, which needs at least two quotes; nothing written\n");
    }
    out.flush();
}

}  // namespace

int import_fortunes(const ImportRequest& request, Writer& data, Writer& messages) {
    ImportRun run(request, data, messages);
    // Before any file is opened: a system without conversions could make nothing.
    if (const char* why = charset::none_here()) fail(run, "import", why);
    // Transliteration follows the character type locale; this one is always there.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const auto write = [&run](const char* bytes, std::size_t size) {
        write_data(run, bytes, size);
    };
    const auto dropped = [&run](const DroppedEntry& entry) { note_dropped(run, entry); };
    const auto undecodable = [&run](std::int64_t line) { warn_undecodable(run, line); };
    const auto no_glyph = [&run](std::int64_t line, char32_t character, unsigned char control) {
        warn_no_glyph(run, line, character, control);
    };
    Importer importer(request.rot13, {write, dropped, undecodable, no_glyph}, request.from,
                      request.max_lines);
    if (!importer.ready()) fail(run, "UTF-8 to CP437", std::strerror(errno));
    open_inputs(run);
    start_output(run);
    read_inputs(run, importer);
    const ImportCounts counts = importer.finish();
    const bool written = finish_output(run, counts);
    summarize(run, counts, written);
    return written ? 0 : 1;
}

}  // namespace quotes
