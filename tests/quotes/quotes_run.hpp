// SPDX-License-Identifier: MIT
#pragma once
// Runs velmora-quotes as a sysop does, with both of its output streams kept.

#include <string>
#include <vector>

namespace quotes_test {

struct QuotesRun {
    std::string out;
    std::string err;
    int exit_code = -1;
};

// Runs velmora-quotes with the arguments, in the directory (empty: the test's own).
QuotesRun run_quotes(const std::vector<std::string>& arguments, const std::string& directory = {});

// The lines of text that are findings ("NAME:LINE: error: ..." or "...: warning: ...").
std::vector<std::string> findings_in(const std::string& out);

}  // namespace quotes_test
