// SPDX-License-Identifier: MIT
// Replaces a file as setup and import do, for the tests under wine that replace the door's files
// while it runs: replace PATH CONTENTS. Exit 0, or 1 with the reason on standard error.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: replace PATH CONTENTS\n", stderr);
        return 2;
    }
    if (files::replace_file(argv[1], argv[2])) return 0;
    std::fprintf(stderr, "replace %s: %s\n", argv[1], std::strerror(errno));
    return 1;
}
