// SPDX-License-Identifier: MIT
#pragma once
// Runs a program of ours as a board would: with standard input a pipe, or on a pseudo-terminal.
// Every wait has a deadline, after which the program is killed, so a hang fails a test instead
// of stopping the run.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace support {

using namespace std::chrono_literals;

struct Launch {
    std::string program{};
    std::vector<std::string> arguments{};
    std::string directory{};                // the working directory; empty: the test's own
    std::vector<std::string> environment{}; // NAME=VALUE, over the test's own (TZ is UTC)
    std::string frozen_clock{};             // "YYYY-MM-DD hh:mm:ss" under faketime; empty: real
    std::function<void()> in_child{};       // runs in the child just before exec
    std::string errors_file{};              // standard error goes to this new file; empty: ours
};

// How a program ended: its exit code, or the signal that ended it.
struct Finish {
    int exit_code = -1;
    int signal = 0;
};

// The Finish that a waitpid status describes.
Finish finish_of(int status);

struct Result {
    std::string output;
    Finish finish;
};

// The clock library's shared state for the processes of one launch. Left to itself the library
// makes a semaphore and a shared memory file in /dev/shm named after each process's id, and
// removes them only at a normal exit: every program killed or replaced by exec would leave its
// two files there for good, and faketime(1) refuses to start under an id that has them. This
// makes the pair under names of its own and removes it when it goes, whatever became of the
// programs.
class ClockShare {
public:
    ClockShare();
    ~ClockShare();
    ClockShare(const ClockShare&) = delete;
    ClockShare& operator=(const ClockShare&) = delete;

    // FAKETIME_SHARED=..., which hands the pair to the library in each process.
    std::string setting() const;

private:
    std::string name_;
};

// The environment a launch runs with: the test's own, TZ=UTC, the frozen clock, the launch's
// settings. Under a frozen clock it holds the launch's ClockShare, so it must live until the
// program and whatever it started have ended.
class LaunchEnvironment {
public:
    explicit LaunchEnvironment(const Launch& launch);
    const std::vector<std::string>& settings() const { return settings_; }

private:
    std::unique_ptr<ClockShare> clock_;
    std::vector<std::string> settings_;
};

// The settings that preload the libraries (paths) into a launched program: LD_PRELOAD names the
// bare files and LD_LIBRARY_PATH their directories, since the loader splits LD_PRELOAD at every
// blank and a build directory may have one in its path.
std::vector<std::string> preloading(const std::vector<std::string>& libraries);

// For runners of another shape: in the child, the launch itself: standard error, working
// directory, hook, exec. exec_launch never returns.
[[noreturn]] void exec_launch(const Launch& launch, const LaunchEnvironment& environment);

// Standard input a pipe holding input and then closed, standard output a pipe.
Result run_piped(const Launch& launch, std::string_view input = {},
                 std::chrono::milliseconds deadline = 20s);

// The program on the slave side of a fresh pseudo-terminal, as its controlling terminal.
class PtySession {
public:
    explicit PtySession(const Launch& launch, int rows = 25, int columns = 80);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void send(std::string_view keys);

    // Reads until done(everything read so far) holds or the deadline passes; false on timeout.
    bool read_until(const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds deadline = 10s);
    bool read_until_text(std::string_view text, std::chrono::milliseconds deadline = 10s);
    // Reads for a while, whatever comes.
    void read_for(std::chrono::milliseconds period);
    const std::string& output() const { return output_; }

    // Waits for the end, reading output meanwhile; nothing when the deadline passed.
    std::optional<Finish> wait(std::chrono::milliseconds deadline = 10s);

    // Closes the master side, as a caller's line dropping does.
    void hang_up();

    int slave() const { return slave_; }
    pid_t pid() const { return child_; }

private:
    bool read_some(std::chrono::milliseconds wait);

    LaunchEnvironment environment_;
    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    std::optional<Finish> finish_;
    std::string output_;
};

// The system's iconv converting bytes from one character set to another, as a real process.
Result iconv(std::string_view bytes, std::string_view from, std::string_view to);

// Waits until the program has switched the terminal out of canonical mode; false after 10 s.
bool key_mode_on(int terminal);

// The bytes waiting on the terminal for the next reader. A program may leave the terminal in
// canonical mode, where a lone key without its line end is not readable; so this looks in
// non-canonical mode, then puts the mode back.
std::string waiting_input(int terminal);

// The CPU time (user and system) that a still-running process has used.
std::chrono::microseconds cpu_time_of(pid_t process);

}  // namespace support
