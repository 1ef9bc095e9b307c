// SPDX-License-Identifier: MIT
// frozen_clock: runs a program with the clock frozen at TIME (UTC), in a session of its own, away
// from any controlling terminal, as the tests run the programs; the clock library's shared state
// is removed afterwards, however the program ended. Exits as the program did (128 + the signal
// that ended it).
//
//   frozen_clock "YYYY-MM-DD hh:mm:ss" PROGRAM [ARGUMENT...]

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("Usage: frozen_clock \"YYYY-MM-DD hh:mm:ss\" PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    support::Launch launch;
    launch.frozen_clock = argv[1];
    launch.program = argv[2];
    launch.arguments.assign(argv + 3, argv + argc);
    launch.in_child = [] { ::setsid(); };
    const support::LaunchEnvironment environment(launch);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("frozen_clock: fork");
        return 126;
    }
    if (child == 0) support::exec_launch(launch, environment);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const support::Finish finish = support::finish_of(status);
    return finish.signal != 0 ? 128 + finish.signal : finish.exit_code;
}
