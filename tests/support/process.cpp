// SPDX-License-Identifier: MIT
#include "tests/support/process.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace support {
Finish finish_of(int status) {
    Finish finish;
    if (WIFEXITED(status)) finish.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) finish.signal = WTERMSIG(status);
    return finish;
}

namespace {

using Clock = std::chrono::steady_clock;

std::optional<Finish> reap(pid_t child, bool block) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, block ? 0 : WNOHANG);
    if (done != child) return std::nullopt;
    return finish_of(status);
}

}  // namespace

ClockShare::ClockShare() {
    // Unique among the processes running; a name left by a test run that was killed is skipped.
    static std::atomic<unsigned> made{0};
    for (;;) {
        name_ = "/velmora-clock-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
        sem_t* const semaphore = ::sem_open(name_.c_str(), O_CREAT | O_EXCL, 0600, 1);
        if (semaphore == SEM_FAILED) {
            if (errno == EEXIST) continue;
            throw std::runtime_error("sem_open " + name_ + ": " + std::strerror(errno));
        }
        ::sem_close(semaphore);
        const int memory = ::shm_open(name_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        const int open_error = errno;
        // Zero-filled, as faketime(1) starts it: no ticks have passed.
        if (memory >= 0 && ::ftruncate(memory, sizeof(std::uint64_t)) == 0) {
            ::close(memory);
            return;
        }
        const int error = memory < 0 ? open_error : errno;
        if (memory >= 0) {
            ::close(memory);
            ::shm_unlink(name_.c_str());
        }
        ::sem_unlink(name_.c_str());
        if (error == EEXIST) continue;
        throw std::runtime_error("shm_open " + name_ + ": " + std::strerror(error));
    }
}

ClockShare::~ClockShare() {
    ::sem_unlink(name_.c_str());
    ::shm_unlink(name_.c_str());
}

std::string ClockShare::setting() const { return "FAKETIME_SHARED=" + name_ + " " + name_; }

std::vector<std::string> preloading(const std::vector<std::string>& libraries) {
    std::string names, directories;
    for (const std::string& library : libraries) {
        const std::size_t slash = library.rfind('/');
        names += (names.empty() ? "" : " ") + library.substr(slash + 1);
        directories += (directories.empty() ? "" : ":") +
                       library.substr(0, slash == library.npos ? 0 : slash);
    }
    const char* const search = std::getenv("LD_LIBRARY_PATH");
    if (search && *search) directories += std::string(":") + search;
    return {"LD_PRELOAD=" + names, "LD_LIBRARY_PATH=" + directories};
}

// The frozen clock's libraries: the clock library, and on a 32-bit system the shim for the
// 64-bit calls.
const std::vector<std::string> frozen_clock_libraries = {
    VELMORA_FAKETIME_LIBRARY,
#ifdef VELMORA_TIME64_SHIM
    VELMORA_TIME64_SHIM,
#endif
};

LaunchEnvironment::LaunchEnvironment(const Launch& launch) {
    auto set = [this](const std::string& setting) {
        const std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(settings_, [&](const std::string& old) { return old.starts_with(name); });
        settings_.push_back(setting);
    };
    for (char** entry = environ; *entry; ++entry) settings_.emplace_back(*entry);
    set("TZ=UTC");
    if (!launch.frozen_clock.empty()) {
        clock_ = std::make_unique<ClockShare>();
        for (const std::string& setting : preloading(frozen_clock_libraries)) set(setting);
        set("FAKETIME=" + launch.frozen_clock);
        set(clock_->setting());
        set("FAKETIME_DONT_FAKE_MONOTONIC=1");
        // A sanitizer build must tolerate the preloaded library ahead of its runtime.
        set("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    for (const std::string& setting : launch.environment) {
        // A path in LD_PRELOAD works only where no directory of it has a blank: every test must
        // go through preloading(), so that the fault shows in every clone, not only in some.
        if (setting.starts_with("LD_PRELOAD=") && setting.find('/') != std::string::npos)
            throw std::logic_error("a path in " + setting + ": use support::preloading");
        set(setting);
    }
}

[[noreturn]] void exec_launch(const Launch& launch, const LaunchEnvironment& environment) {
    if (!launch.errors_file.empty()) {
        const int errors = ::open(launch.errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0) ::_exit(126);
        ::close(errors);
    }
    if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ::_exit(126);
    if (launch.in_child) launch.in_child();
    std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
    for (const std::string& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& setting : environment.settings()) envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);
    ::execve(launch.program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

Result run_piped(const Launch& launch, std::string_view input, std::chrono::milliseconds deadline) {
    const LaunchEnvironment environment(launch);
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(to_child[0], STDIN_FILENO);
        ::dup2(from_child[1], STDOUT_FILENO);
        exec_launch(launch, environment);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    // The input is small; a program that stops reading early must not block us.
    ::signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) [[maybe_unused]] auto ignored = ::write(to_child[1], input.data(), input.size());
    ::close(to_child[1]);

    Result result;
    const auto end = Clock::now() + deadline;
    char block[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            ::kill(child, SIGKILL);
            break;
        }
        pollfd from{from_child[0], POLLIN, 0};
        if (::poll(&from, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t count = ::read(from_child[0], block, sizeof block);
        if (count <= 0) break;
        result.output.append(block, static_cast<std::size_t>(count));
    }
    ::close(from_child[0]);
    result.finish = *reap(child, true);
    return result;
}

PtySession::PtySession(const Launch& launch, int rows, int columns) : environment_(launch) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    child_ = ::fork();
    if (child_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(slave_, STDIN_FILENO);
        ::dup2(slave_, STDOUT_FILENO);
        ::dup2(slave_, STDERR_FILENO);
        ::close(slave_);
        exec_launch(launch, environment_);
    }
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
    if (!finish_ && child_ > 0) {
        ::kill(child_, SIGKILL);
        reap(child_, true);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void PtySession::send(std::string_view keys) {
    [[maybe_unused]] auto ignored = ::write(master_, keys.data(), keys.size());
}

bool PtySession::read_some(std::chrono::milliseconds wait) {
    if (master_ < 0) return false;
    pollfd from{master_, POLLIN, 0};
    if (::poll(&from, 1, static_cast<int>(wait.count())) <= 0) return false;
    char block[65536];
    const ssize_t count = ::read(master_, block, sizeof block);
    if (count <= 0) return false;
    output_.append(block, static_cast<std::size_t>(count));
    return true;
}

bool PtySession::read_until(const std::function<bool(const std::string&)>& done,
                            std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (!done(output_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return false;
        read_some(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

bool PtySession::read_until_text(std::string_view text, std::chrono::milliseconds deadline) {
    return read_until([text](const std::string& seen) { return seen.find(text) != std::string::npos; },
                      deadline);
}

void PtySession::read_for(std::chrono::milliseconds period) {
    const auto end = Clock::now() + period;
    for (auto now = Clock::now(); now < end; now = Clock::now())
        read_some(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
}

std::optional<Finish> PtySession::wait(std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (!finish_) {
        finish_ = reap(child_, false);
        if (finish_) break;
        if (Clock::now() >= end) return std::nullopt;
        if (!read_some(10ms) && master_ < 0) ::usleep(10000);
    }
    while (read_some(0ms)) {
    }
    return finish_;
}

void PtySession::hang_up() {
    ::close(master_);
    master_ = -1;
}

Result iconv(std::string_view bytes, std::string_view from, std::string_view to) {
    Launch launch;
    launch.program = VELMORA_ICONV;
    launch.arguments = {"-f", std::string(from), "-t", std::string(to)};
    return run_piped(launch, bytes);
}

bool key_mode_on(int terminal) {
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
        termios mode;
        if (::tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) == 0) return true;
        ::usleep(5000);
    }
    return false;
}

std::string waiting_input(int terminal) {
    termios found;
    if (::tcgetattr(terminal, &found) != 0) return "(no terminal)";
    termios raw = found;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(terminal, TCSANOW, &raw);
    std::string bytes;
    pollfd input{terminal, POLLIN, 0};
    if (::poll(&input, 1, 500) > 0) {
        char block[64];
        const ssize_t count = ::read(terminal, block, sizeof block);
        if (count > 0) bytes.assign(block, static_cast<std::size_t>(count));
    }
    ::tcsetattr(terminal, TCSANOW, &found);
    return bytes;
}

std::chrono::microseconds cpu_time_of(pid_t process) {
    std::ifstream stat_file("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat_file, line);
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stol(field);
        if (index == 15) {
            system = std::stol(field);
            break;
        }
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return std::chrono::microseconds((user + system) * 1000000 / ticks);
}

}  // namespace support
