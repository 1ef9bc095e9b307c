// SPDX-License-Identifier: MIT
#pragma once
// The programs' one command line: options and operands, -h, --help and --version, and the one
// way a wrong line is refused.
//
//   --word  --word=VALUE  --word VALUE     a long option, by its word or a part that names one
//   -x  -xVALUE  -x VALUE  -xyz            a letter, alone or with others after it
//   --                                     ends the options; "-" alone is an operand
//
// A wrong line ends the program with exit status 1 and two lines where the program's failures
// are shown (failure_log), the first of them also logged:
//
//   velmora: unknown option '--zz'
//   Try 'velmora --help'.
//
// Help and version are plain text on standard output, LF line ends, and end the program with 0.

#include <initializer_list>
#include <span>
#include <string_view>

namespace command_line {

struct Program {
    const char* name;       // "velmora-quotes": the first word of each refusal and of the version
    std::string_view help;  // what -h and --help print, LF line ends
    // Or, when set, what makes that text, only once it is asked for: a help that holds facts
    // known only at run time, which a run that shows no help should not pay for.
    std::string_view (*make_help)() = nullptr;
};

enum class Takes {
    nothing,
    value,
    file_name,  // a value that cannot be empty: "--log=" is refused as "--log" alone is
};

struct Option {
    int id;                // what Parser::next returns for it: above 0
    std::string_view word;  // "idle" for --idle; empty for a letter alone
    char letter;           // 'o' for -o; '\0' for a word alone
    Takes takes;
};

// Where the options may stand.
enum class Operands {
    end_options,  // before the first operand, which ends them: what follows is the operand's
    mixed,        // anywhere, before operands and after them
};

class Parser {
public:
    // argv[0] is the program's name, or the command's for a command's own options, and is not
    // read. The parser reorders argv's pointers to gather the operands.
    Parser(const Program& program, int argc, char** argv, std::span<const Option> options,
           Operands operands);
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // The next option's id, in the order the line gives them, and 0 once there is none left.
    // -h, --help and --version are answered here; an unknown option, a value given to an option
    // that takes none and a missing value are refused here.
    int next();
    // The value of the option next returned, when it takes one.
    const char* value() const { return value_; }
    // The operands in their order, once next has returned 0. A command's own options are read
    // by a parser of their own on these, from the command's name on.
    std::span<char*> operands() const { return {argv_ + 1, argv_ + kept_}; }

private:
    const Option* find_word(std::string_view word, std::string_view written) const;
    const Option* find_letter(char letter) const;
    // Takes the value of an option from the rest of its word, or else from the next word.
    void take_value(const Option& option, const char* rest, std::string_view written);

    const Program& program_;
    int argc_;
    char** argv_;
    std::span<const Option> options_;
    Operands operands_;
    int index_ = 1;                 // the next word to read
    int kept_ = 1;                  // where the next operand goes
    bool options_ended_ = false;
    const char* letters_ = nullptr;  // the letters still to read in a word like -xyz
    const char* value_ = nullptr;
};

// Refuses the command line: "PROGRAM: " and the problem's pieces on one line, then the line
// that points to --help; exit status 1. For what a program finds wrong with its operands or a
// value, in the words the parser uses: "option '--idle' needs ...", "no caller file given".
[[noreturn]] void refuse(const Program& program, std::initializer_list<std::string_view> problem);

// Writes text on standard output as it is and ends the program: 0, or 1 when the write failed.
[[noreturn]] void answer(std::initializer_list<std::string_view> text);

}  // namespace command_line
