// SPDX-License-Identifier: MIT
#pragma once
// Plain bytes to a file descriptor or to a file's replacement, buffered, line ends as LF: data
// files and findings are not terminal output.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.hpp"

namespace quotes {

class Writer {
public:
    explicit Writer(int file) : file_(file) {}
    // Into the new contents of a file being replaced, which must outlive the writer.
    explicit Writer(files::Replacement& replacement) : replacement_(&replacement) {}
    ~Writer() { flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Writer& put(std::string_view text);
    Writer& put(char byte);
    Writer& number(std::int64_t value);

    // Sends what is buffered. False once any write has failed.
    bool flush();
    // Forgets what is buffered, for a file given up.
    void discard() { size_ = 0; }
    bool failed() const { return failed_; }
    // The errno of the write that failed.
    int error() const { return error_; }

private:
    int file_ = -1;
    files::Replacement* replacement_ = nullptr;
    char buffer_[16384];
    std::size_t size_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace quotes
