// SPDX-License-Identifier: MIT
#pragma once
// Things that are not regular files, made at a path where a program expects one: each would
// block an open, feed bytes for ever, or fail a read.

#include <string>
#include <vector>

#include "tests/support/cases.hpp"

namespace support {

enum class SpecialFile {
    fifo,         // a named pipe nobody writes to
    device_link,  // a symbolic link to /dev/zero
    directory,
    socket,       // a Unix-domain socket, bound and then left behind
};

struct SpecialFileKind {
    std::string name;  // for case names: "Fifo", "DevZeroLink", "Directory", "Socket"
    SpecialFile kind;
};

// Every kind, for tables of cases.
const std::vector<SpecialFileKind>& special_file_kinds();

// Makes one at path; throws when it cannot.
void make_special_file(SpecialFile kind, const std::string& path);

}  // namespace support
