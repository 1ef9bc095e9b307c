#include "quotes/import_run.hpp"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string_view>
#include <unistd.h>

#include "common/failure_log.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/io.hpp"

namespace quotes {
namespace {

constexpr std::string_view drop_words[drop_reasons] = {
    "with a # mark", "with control bytes", "too wide", "too tall", "mostly ?"};

bool send_to_replacement(void* context, const char* bytes, std::size_t size) {
    return files::write_replacement(*static_cast<files::Replacement*>(context), bytes, size);
}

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
    // The data file: the data stream, or the new version of the file -o names, which replaces
    // it only once it is whole.
    files::Replacement replacement;
    bool replacing = false;
    Writer replacement_output{send_to_replacement, &replacement};
    Writer* output;
    const char* output_name = "standard output";
};

ImportRun& run_of(void* context) { return *static_cast<ImportRun*>(context); }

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

void write_data(void* context, const char* bytes, std::size_t size) {
    ImportRun& run = run_of(context);
    // A data file that cannot be written ends the run at once, before the rest of the input.
    if (run.output->put(std::string_view(bytes, size)).failed())
        fail(run, run.output_name, std::strerror(run.output->error()));
}

void note_dropped(void* context, const DroppedEntry& entry) {
    ImportRun& run = run_of(context);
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
        out.put("it has ").number(entry.value).put(" lines; at most ");
        out.number(max_entry_lines);
        out.put(" fit the fancy display with the time panel and the key prompt\n");
        break;
    case DropReason::unreadable:
        out.number(entry.value).put(" of its ").number(entry.letters);
        out.put(" letters would show as ?, which no caller can read\n");
        break;
    }
}

void warn_undecodable(void* context, std::int64_t line) {
    ImportRun& run = run_of(context);
    Writer& out = run.messages;
    out.put(run.input_name).put(':').number(line).put(": warning: not ");
    out.put(run.input_charset).put("; the bytes that are not became ?, here and later in ");
    out.put("the file; name its charset with --from=CHARSET\n");
}

void warn_no_glyph(void* context, std::int64_t line, char32_t character) {
    ImportRun& run = run_of(context);
    char code[16] = "U+";
    std::size_t size = 2;
    const int digits = character > 0xFFFF ? (character > 0xFFFFF ? 6 : 5) : 4;
    for (int digit = digits - 1; digit >= 0; --digit)
        code[size++] = "0123456789ABCDEF"[(character >> (4 * digit)) & 0xF];
    Writer& out = run.messages;
    out.put(run.input_name).put(':').number(line).put(": warning: ");
    out.put(std::string_view(code, size));
    out.put(" has no CP437 glyph and became ?, the first such character in the file\n");
}

int open_input(const char* name) {
    return std::string_view(name) == "-" ? STDIN_FILENO : files::open_input(name);
}

// Every input is there before anything is written.
void check_inputs(ImportRun& run) {
    for (int index = 0; index < run.request.input_count; ++index) {
        const char* name = run.request.inputs[index];
        const int file = open_input(name);
        if (file < 0) fail(run, name, files::failure_reason(file, errno));
        if (file != STDIN_FILENO) ::close(file);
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
        const int file = open_input(run.input_name);
        if (file < 0) fail(run, run.input_name, files::failure_reason(file, errno));
        for (;;) {
            const ssize_t count = io::read_some(file, block, sizeof block);
            if (count < 0) fail(run, run.input_name, files::failure_reason(-1, errno));
            if (count == 0) break;
            importer.feed(block, static_cast<std::size_t>(count));
        }
        importer.end_file();
        if (file != STDIN_FILENO) ::close(file);
    }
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

// What became '?', after the summary's counts of entries.
void summarize_stand_ins(ImportRun& run, const ImportCounts& counts) {
    Writer& out = run.messages;
    const std::int64_t stand_ins = counts.no_glyph + counts.undecodable;
    if (stand_ins == 0) return;
    out.put("; ").number(stand_ins);
    out.put(stand_ins == 1 ? " character became ?" : " characters became ?");
    const char* separator = ": ";
    if (counts.no_glyph > 0) {
        out.put(separator).number(counts.no_glyph).put(" with no CP437 glyph");
        separator = ", ";
    }
    if (counts.undecodable > 0)
        out.put(separator).number(counts.undecodable).put(" not ").put(run.input_charset);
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
        summarize_stand_ins(run, counts);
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
    // Transliteration follows the character type locale; this one is always there.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    Importer importer(request.rot13,
                      {&run, write_data, note_dropped, warn_undecodable, warn_no_glyph},
                      request.from);
    if (!importer.ready()) fail(run, "UTF-8 to CP437", std::strerror(errno));
    check_inputs(run);
    start_output(run);
    read_inputs(run, importer);
    const ImportCounts counts = importer.finish();
    const bool written = finish_output(run, counts);
    summarize(run, counts, written);
    return written ? 0 : 1;
}

}  // namespace quotes
