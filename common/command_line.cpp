// SPDX-License-Identifier: MIT
#include "common/command_line.hpp"

#include <cstdlib>
#include <cstring>

#include "common/failure_log.hpp"
#include "common/version.hpp"
#include "platform/io.hpp"

namespace command_line {
namespace {

// Ids of the options every program has, below those a program gives its own.
constexpr int help_id = -1;
constexpr int version_id = -2;

constexpr Option standard_options[] = {
    {help_id, "help", 'h', Takes::nothing},
    {version_id, "version", '\0', Takes::nothing},
};

// One line put together from pieces; a word of absurd length is cut rather than spilling over.
class Line {
public:
    Line& operator<<(std::string_view piece) {
        const std::size_t room = sizeof text_ - 1 - size_;
        const std::size_t size = piece.size() < room ? piece.size() : room;
        std::memcpy(text_ + size_, piece.data(), size);
        size_ += size;
        return *this;
    }
    std::string_view ended() {
        text_[size_] = '\n';
        return {text_, size_ + 1};
    }

private:
    char text_[1024];
    std::size_t size_ = 0;
};

}  // namespace

Parser::Parser(const Program& program, int argc, char** argv, std::span<const Option> options,
               Operands operands)
    : program_(program), argc_(argc), argv_(argv), options_(options), operands_(operands) {}

// The option a word names: written whole, or shortened as long as it names one option only, as
// getopt_long reads it (and the shell programs' getopt).
const Option* Parser::find_word(std::string_view word, std::string_view written) const {
    const Option* shortened = nullptr;
    int count = 0;
    for (std::span<const Option> table : {options_, std::span<const Option>(standard_options)})
        for (const Option& option : table) {
            if (option.word.empty() || !option.word.starts_with(word)) continue;
            if (option.word.size() == word.size()) return &option;
            shortened = &option;
            ++count;
        }
    if (count > 1) refuse(program_, {"option '", written, "' is ambiguous"});
    return shortened;
}

const Option* Parser::find_letter(char letter) const {
    for (std::span<const Option> table : {options_, std::span<const Option>(standard_options)})
        for (const Option& option : table)
            if (option.letter != '\0' && option.letter == letter) return &option;
    return nullptr;
}

void Parser::take_value(const Option& option, const char* rest, std::string_view written) {
    if (rest) {
        value_ = rest;
    } else if (index_ < argc_) {
        // Whatever the next word is, as getopt takes it: "--log --utf8" logs to "--utf8".
        value_ = argv_[index_++];
    } else {
        value_ = nullptr;
    }
    if (!value_ || (option.takes == Takes::file_name && *value_ == '\0'))
        refuse(program_, {"option '", written, "' needs a value"});
}

int Parser::next() {
    value_ = nullptr;
    const Option* found = nullptr;
    while (!found) {
        if (letters_ && *letters_ != '\0') {
            const char letter = *letters_++;
            const char written[] = {'-', letter};
            const std::string_view name(written, sizeof written);
            found = find_letter(letter);
            if (!found) refuse(program_, {"unknown option '", name, "'"});
            if (found->takes != Takes::nothing) {
                // -oFILE, or -o FILE
                take_value(*found, *letters_ != '\0' ? letters_ : nullptr, name);
                letters_ = nullptr;
            }
            break;
        }
        letters_ = nullptr;
        if (index_ >= argc_) return 0;
        char* word = argv_[index_++];
        if (options_ended_ || word[0] != '-' || word[1] == '\0') {
            argv_[kept_++] = word;
            if (operands_ == Operands::end_options) options_ended_ = true;
            continue;
        }
        if (word[1] != '-') {
            letters_ = word + 1;
            continue;
        }
        if (word[2] == '\0') {
            options_ended_ = true;
            continue;
        }
        // --word, --word=VALUE or --word VALUE; named as written up to the '='
        const char* equals = std::strchr(word, '=');
        const std::string_view name(word, equals ? static_cast<std::size_t>(equals - word)
                                                 : std::strlen(word));
        found = find_word({name.data() + 2, name.size() - 2}, name);
        if (!found) refuse(program_, {"unknown option '", name, "'"});
        if (found->takes != Takes::nothing)
            take_value(*found, equals ? equals + 1 : nullptr, name);
        else if (equals)
            refuse(program_, {"option '", name, "' takes no value"});
    }
    if (found->id == help_id)
        answer({program_.make_help != nullptr ? program_.make_help() : program_.help});
    if (found->id == version_id) answer({program_.name, " (Velmora) ", velmora_version, "\n"});
    return found->id;
}

void refuse(const Program& program, std::initializer_list<std::string_view> problem) {
    Line message;
    message << program.name << ": ";
    for (std::string_view piece : problem) message << piece;
    Line hint;
    hint << "Try '" << program.name << " --help'.";
    failure_log::fail_with_hint(message.ended(), hint.ended());
}

void answer(std::initializer_list<std::string_view> text) {
    bool written = true;
    for (std::string_view piece : text) written = written && io::write_all(io::standard_output, piece);
    std::exit(written ? 0 : 1);
}

}  // namespace command_line
