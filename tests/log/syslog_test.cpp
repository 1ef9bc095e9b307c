// SPDX-License-Identifier: MIT
// Failures reach the sysop through the system log, for real: each program runs in a private
// mount namespace whose /dev/log is a datagram socket that the test has bound, and the test reads
// what arrives there. A good run sends nothing, and no run writes to standard error.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "tests/support/cases.hpp"
#include "tests/support/door_directory.hpp"
#include "tests/support/process.hpp"
#include "tests/support/special_file.hpp"

namespace {

using support::DoorDirectory;
using support::PrintTo;

// What the child's exit code says when the log socket could not be put in place.
constexpr int no_log_socket = 125;

// One datagram as syslog(3) sends it: "<PRI>Mmm dd hh:mm:ss IDENT[PID]: MESSAGE".
struct Entry {
    std::string raw;
    int priority = -1;
    std::string ident;
    pid_t pid_in_text = -1;
    pid_t sender = -1;  // as the kernel tells it
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) { return out << entry.raw; }

// A datagram socket bound in a temporary directory, and in the child the mounts that make it
// the child's /dev/log.
class LogSocket {
public:
    LogSocket() : path_(place_.file("log")), host_devices_(place_.file("host-dev")) {
        std::filesystem::create_directory(host_devices_);
        socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (socket_ < 0 || path_.size() >= sizeof address.sun_path)
            throw std::runtime_error("no socket for the log");
        path_.copy(address.sun_path, path_.size());
        const int on = 1;
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::setsockopt(socket_, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
            throw std::runtime_error("cannot bind the log socket at " + path_);
        ::chmod(path_.c_str(), 0666);
    }
    ~LogSocket() { ::close(socket_); }
    LogSocket(const LogSocket&) = delete;
    LogSocket& operator=(const LogSocket&) = delete;

    // In the child: a /dev of its own, a tmpfs holding the few devices the programs use, bound
    // from the real ones, and the socket as log. Exits with no_log_socket when any step fails.
    void put_in_place() const {
        auto bind_over = [](const std::string& from, const std::string& to) {
            const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (target < 0) ::_exit(no_log_socket);
            ::close(target);
            if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
                ::_exit(no_log_socket);
        };
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("/dev", host_devices_.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0)
            ::_exit(no_log_socket);
        for (const char* device : {"null", "zero", "full", "random", "urandom", "tty"})
            bind_over(host_devices_ + "/" + device, std::string("/dev/") + device);
        const struct {
            const char* name;
            const char* target;
        } links[] = {{"fd", "/proc/self/fd"}, {"stdin", "/proc/self/fd/0"},
                     {"stdout", "/proc/self/fd/1"}, {"stderr", "/proc/self/fd/2"}};
        for (const auto& link : links)
            if (::symlink(link.target, (std::string("/dev/") + link.name).c_str()) != 0)
                ::_exit(no_log_socket);
        bind_over(path_, "/dev/log");
    }

    // Every datagram that has arrived.
    std::vector<Entry> received() const {
        static const std::regex format(
            R"(<(\d+)>[A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d ([^ \[]+)\[(\d+)\]: (.*))");
        std::vector<Entry> entries;
        for (;;) {
            char text[8192];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            iovec part{text, sizeof text};
            msghdr header{};
            header.msg_iov = &part;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            const ssize_t size = ::recvmsg(socket_, &header, MSG_DONTWAIT);
            if (size < 0) break;
            Entry entry;
            entry.raw.assign(text, static_cast<std::size_t>(size));
            for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item))
                if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_CREDENTIALS)
                    entry.sender = reinterpret_cast<const ucred*>(CMSG_DATA(item))->pid;
            std::smatch parts;
            if (std::regex_match(entry.raw, parts, format)) {
                entry.priority = std::stoi(parts[1]);
                entry.ident = parts[2];
                entry.pid_in_text = std::stoi(parts[3]);
                entry.message = parts[4];
            }
            entries.push_back(entry);
        }
        return entries;
    }

private:
    DoorDirectory place_;
    std::string path_;
    std::string host_devices_;
    int socket_ = -1;
};

// Whether this process may make a mount namespace; tried in a child of its own.
bool may_unshare_mounts(int& error) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : errno);
    int status = 0;
    ::waitpid(child, &status, 0);
    error = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return error == 0;
}

enum class Program { door, setup };

struct LogCase {
    std::string label;
    Program program;
    std::function<void(const DoorDirectory&)> prepare;
    std::vector<std::string> arguments{};
    std::string keys{};                  // setup's standard input
    std::function<void()> in_child{};
    int exit_code = 1;
    std::string message{};               // empty: nothing may be logged
    std::string caller_file{};           // named in the entry when not empty
};

class FailureLog : public ::testing::TestWithParam<LogCase> {
protected:
    void SetUp() override {
        int error = 0;
        if (!may_unshare_mounts(error) && error == EPERM)
            GTEST_SKIP() << "unshare(CLONE_NEWNS) is refused here (EPERM): the log tests need "
                            "a private mount namespace, as root has";
        ASSERT_EQ(error, 0) << "unshare(CLONE_NEWNS) failed: " << std::strerror(error);
    }
};

TEST_P(FailureLog, SendsTheMessageOnlyOnFailure) {
    const LogCase& row = GetParam();
    DoorDirectory directory;
    row.prepare(directory);
    const DoorDirectory elsewhere;
    const LogSocket log;

    support::Launch launch;
    launch.program = row.program == Program::door ? VELMORA_DOOR : VELMORA_SETUP;
    launch.arguments = row.arguments;
    launch.directory = directory.path();
    launch.environment = {"LC_ALL=C", "ASAN_OPTIONS=exitcode=86", "UBSAN_OPTIONS=exitcode=86"};
    launch.errors_file = elsewhere.file("stderr");
    launch.in_child = [&] {
        ::setsid();
        log.put_in_place();
        if (row.in_child) row.in_child();
    };
    const support::Result result = support::run_piped(launch, row.keys, std::chrono::seconds(10));
    ASSERT_NE(result.finish.exit_code, no_log_socket) << "the log socket was not put in place";
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_EQ(result.finish.exit_code, row.exit_code) << result.output;
    EXPECT_EQ(elsewhere.read("stderr"), "");

    const std::vector<Entry> entries = log.received();
    if (row.message.empty()) {
        EXPECT_TRUE(entries.empty()) << "logged after a good run: " << entries.front();
        return;
    }
    ASSERT_EQ(entries.size(), 1u);
    const Entry& entry = entries.front();
    EXPECT_EQ(entry.priority, LOG_USER | LOG_ERR) << entry;
    EXPECT_EQ(entry.ident, row.program == Program::door ? "velmora" : "velmora-setup") << entry;
    EXPECT_EQ(entry.pid_in_text, entry.sender) << entry;
    const std::string place = std::filesystem::canonical(directory.path()).string();
    EXPECT_EQ(entry.message,
              row.message + " (door directory " + place +
                  (row.caller_file.empty() ? "" : ", caller file " + row.caller_file) + ")")
        << entry;
}

// A door directory in which the door shows a quote.
void door_ready(const DoorDirectory& directory) {
    directory.write("VELMORA.INI", "0 0 0 0 0 0 1");
    directory.write("VELMORA.0", "#A\n#A\n");
    directory.write("CALLER.TXT", "1\nbob\n");
}

void settings_only(const DoorDirectory& directory) {
    directory.write("VELMORA.INI", "1 0 1 0 5 1 3");
}

void nothing(const DoorDirectory&) {}

// A door directory in which `name` is something other than a regular file.
std::function<void(const DoorDirectory&)> door_ready_but(std::string name,
                                                         support::SpecialFile kind) {
    return [name, kind](const DoorDirectory& directory) {
        door_ready(directory);
        std::filesystem::remove(directory.file(name));
        support::make_special_file(kind, directory.file(name));
    };
}

const std::vector<std::string> caller_file{"CALLER.TXT"};

// Each failure names its reason: the system's text for the open's errno, or "not a regular
// file", in place of the message's closing full stop.
INSTANTIATE_TEST_SUITE_P(
    Runs, FailureLog,
    ::testing::ValuesIn(std::vector<LogCase>{
        {"DoorDataFileMissing", Program::door,
         [](const DoorDirectory& directory) {
             door_ready(directory);
             std::filesystem::remove(directory.file("VELMORA.0"));
         },
         caller_file, {}, {}, 1,
         "Velmora v4.0: Couldn't access VELMORA.0: No such file or directory", "CALLER.TXT"},
        {"DoorDataFileIsDirectory", Program::door,
         door_ready_but("VELMORA.0", support::SpecialFile::directory), caller_file, {}, {}, 1,
         "Couldn't read VELMORA.0 properly!: not a regular file", "CALLER.TXT"},
        {"DoorCallerFileMissing", Program::door, door_ready, {"node3/DOOR32.SYS"}, {}, {}, 1,
         "Error - Can't read node3/DOOR32.SYS: No such file or directory", "node3/DOOR32.SYS"},
        {"DoorCallerFileIsFifo", Program::door,
         door_ready_but("CALLER.TXT", support::SpecialFile::fifo), caller_file, {}, {}, 1,
         "Error - Can't read CALLER.TXT: not a regular file", "CALLER.TXT"},
        {"DoorCallerFileIsDirectory", Program::door,
         door_ready_but("CALLER.TXT", support::SpecialFile::directory), caller_file, {}, {}, 1,
         "Error - Can't read CALLER.TXT: not a regular file", "CALLER.TXT"},
        {"DoorSettingsMissing", Program::door, nothing, caller_file, {}, {}, 1,
         "Run SETUP again. Initalization failed: No such file or directory", "CALLER.TXT"},
        {"DoorSettingsAreDirectory", Program::door,
         door_ready_but("VELMORA.INI", support::SpecialFile::directory), caller_file, {}, {}, 1,
         "Run SETUP again. Initalization failed: not a regular file", "CALLER.TXT"},
        // Before the caller file is known, there is none to name.
        {"DoorUnknownOption", Program::door, door_ready, {"--bogus", "CALLER.TXT"}, {}, {}, 1,
         "velmora: unknown option '--bogus'"},
        {"DoorShowsAQuote", Program::door, door_ready, caller_file, {}, {}, 0},
        // A missing file setup makes anew; one that is there and cannot be read stops it.
        {"SetupSettingsAreDirectory", Program::setup,
         [](const DoorDirectory& directory) {
             std::filesystem::create_directory(directory.file("VELMORA.INI"));
         },
         {}, "q", {}, 1, "Can't open VELMORA.INI: not a regular file"},
        {"SetupSaveFails", Program::setup, settings_only, {}, "1q",
         [] {
             const rlimit no_bytes{0, 0};
             ::setrlimit(RLIMIT_FSIZE, &no_bytes);
             ::signal(SIGXFSZ, SIG_IGN);
         },
         1, "FATAL ERROR! Can't create VELMORA.INI!: File too large"},
        {"SetupSaves", Program::setup, settings_only, {}, "1q", {}, 0},
    }),
    support::case_name);

}  // namespace
