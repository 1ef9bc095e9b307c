#pragma once
// What the programs' getopt_long loops share: how an option it refused is named to the user.

#include <getopt.h>
#include <string_view>

// The option getopt_long just refused, as the user wrote it: "-x" for a letter, which may sit
// inside a cluster of letters, and the whole word for a long option.
class RefusedOption {
public:
    explicit RefusedOption(char** argv)
        : letter_{'-', static_cast<char>(optopt), '\0'},
          word_(optopt > ' ' ? letter_ : argv[optind - 1]) {}
    RefusedOption(const RefusedOption&) = delete;
    RefusedOption& operator=(const RefusedOption&) = delete;
    operator std::string_view() const { return word_; }

private:
    char letter_[3];
    const char* word_;
};
