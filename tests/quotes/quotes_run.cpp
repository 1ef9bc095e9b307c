// SPDX-License-Identifier: MIT
#include "tests/quotes/quotes_run.hpp"

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "tests/support/process.hpp"

namespace quotes_test {

QuotesRun run_quotes(const std::vector<std::string>& arguments, const std::string& directory) {
    // Standard error goes to an unlinked temporary file that the child inherits.
    char name[] = "/tmp/velmora-quotes-stderr-XXXXXX";
    const int errors = ::mkstemp(name);
    if (errors < 0) throw std::runtime_error("mkstemp failed");
    ::unlink(name);

    support::Launch launch;
    launch.program = VELMORA_QUOTES;
    launch.arguments = arguments;
    launch.directory = directory;
    launch.in_child = [errors] { ::dup2(errors, STDERR_FILENO); };
    const support::Result result = support::run_piped(launch);

    QuotesRun run;
    run.out = result.output;
    run.exit_code = result.finish.signal ? -result.finish.signal : result.finish.exit_code;
    char block[4096];
    for (off_t at = 0;;) {
        const ssize_t count = ::pread(errors, block, sizeof block, at);
        if (count <= 0) break;
        run.err.append(block, static_cast<std::size_t>(count));
        at += count;
    }
    ::close(errors);
    return run;
}

std::vector<std::string> findings_in(const std::string& out) {
    std::vector<std::string> findings;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(": error: ") != std::string::npos ||
            line.find(": warning: ") != std::string::npos)
            findings.push_back(line);
    return findings;
}

}  // namespace quotes_test
