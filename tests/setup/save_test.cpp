// SPDX-License-Identifier: MIT
// Saving: the exact bytes of the new VELMORA.INI, the failures that must leave the old file as
// it was, and a reader that must never catch the file missing or half-written.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/temporary_files.hpp"
#include "tests/setup/setup_run.hpp"
#include "tests/support/cases.hpp"

namespace setup_test {
namespace {

using support::PrintTo;

using support::colours::blue;

// setup's environment on a file system without unnamed files (the shim, preloaded); a sanitizer
// build must tolerate the shim ahead of its runtime.
std::vector<std::string> without_unnamed_files() {
    std::vector<std::string> settings = support::preloading({VELMORA_NO_TMPFILE_SHIM});
    settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return settings;
}

// The settings with one more.
std::vector<std::string> with(std::vector<std::string> settings, std::string setting) {
    settings.push_back(std::move(setting));
    return settings;
}

std::string padded(std::string_view text) {
    std::string cells(text);
    cells.resize(80, ' ');
    return cells;
}

struct Save {
    const char* name;
    std::string file;   // VELMORA.INI before
    std::string keys;   // piped in; the input may end without q
    std::string saved;  // VELMORA.INI after
};

// Failure messages name the case rather than dump its bytes.
const Save saves[] = {
    {"OneValuePerLineNeverToggled", "5\n0\n1\n-1\n2\n0\n3\n", "q", "5 0 1 -1 2 0 3"},
    {"ShortFileSavedWithZeros", "1 1\n", "q", "1 1 0 0 0 0 0"},
    {"TogglesStoreZeroOrOne", "5 0 5 0 5 0 3", "123456Q", "0 1 0 1 0 1 3"},
    {"TypedFileCount", "1 1 1 1 1 1 3", "7-2\nq", "1 1 1 1 1 1 -2"},
    {"EndOfInputSaves", "0 0 0 0 0 0 1", "25", "0 1 0 0 1 0 1"},
    {"EndOfInputInNumberEntrySaves", "0 0 0 0 0 0 4", "17", "1 0 0 0 0 0 4"},
};

class SetupSavedFile : public testing::TestWithParam<Save> {};

TEST_P(SetupSavedFile, HoldsTheSevenValuesOnOneLine) {
    const Save& save = GetParam();
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", save.file);
    const support::Result result = support::run_piped(setup_launch(directory), save.keys);

    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_EQ(directory.read("VELMORA.INI"), save.saved);
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
    const auto screen = render(result.output);
    EXPECT_EQ(screen->text(22), padded(saved_text)) << screen->dump();
    EXPECT_LT(result.output.find(deleting_text), result.output.find(saved_text));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupSavedFile, testing::ValuesIn(saves),
                         support::case_name);

TEST(SetupSavedFileMode, KeepsTheOldPermissionBits) {
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", sample_settings);
    ASSERT_EQ(::chmod(directory.file("VELMORA.INI").c_str(), 0604), 0);
    const support::Result result = support::run_piped(setup_launch(directory), "1q");
    ASSERT_EQ(result.finish.exit_code, 0);
    struct stat status;
    ASSERT_EQ(::stat(directory.file("VELMORA.INI").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    EXPECT_EQ(directory.read("VELMORA.INI"), "0 0 1 0 5 1 3");
}

// ---------------------------------------------------------------------------------------------
// A door directory without VELMORA.INI

// The six flags a new door directory starts with: the shipped settings, as the demo has them.
std::vector<std::string> shipped_flags() {
    std::ifstream demo(VELMORA_DEMO_DIR "/VELMORA.INI");
    std::vector<std::string> values;
    for (std::string value; values.size() < 6 && demo >> value;) values.push_back(value);
    return values;
}

struct FirstRun {
    const char* name;
    std::vector<std::string> data_files;
    int file_count;  // the count setup derives and saves
};

const FirstRun first_runs[] = {
    {"EmptyDirectory", {}, 1},
    {"ThreeDataFiles", {"VELMORA.0", "VELMORA.1", "VELMORA.2"}, 3},
    {"CountStopsAtAGap", {"VELMORA.0", "VELMORA.1", "VELMORA.3"}, 2},
    {"NoFirstDataFile", {"VELMORA.1", "VELMORA.2"}, 1},
};

class SetupFirstRun : public testing::TestWithParam<FirstRun> {};

TEST_P(SetupFirstRun, ShowsTheShippedSettingsAndQuitCreatesTheFile) {
    const FirstRun& run = GetParam();
    support::DoorDirectory directory;
    for (const std::string& name : run.data_files) directory.write(name, "#A\n#B\n");
    const support::Result result =
        support::run_piped(setup_launch(directory, [] { ::umask(022); }), "q");
    ASSERT_EQ(result.finish.exit_code, 0) << result.output;

    const std::vector<std::string> flags = shipped_flags();
    ASSERT_EQ(flags.size(), 6u);
    const auto screen = render(result.output);
    for (int flag = 0; flag < 6; ++flag)
        EXPECT_EQ(screen->text(7 + flag, 67, 71), flags[flag] != "0" ? "TRUE " : "FALSE")
            << "row " << 7 + flag << "\n" << screen->dump();
    EXPECT_EQ(screen->text(13, 67, 71), padded(std::to_string(run.file_count)).substr(0, 5))
        << screen->dump();
    EXPECT_EQ(screen->text(22), padded(saved_text)) << screen->dump();

    std::string saved;
    for (const std::string& flag : flags) saved += flag + " ";
    EXPECT_EQ(directory.read("VELMORA.INI"), saved + std::to_string(run.file_count));
    struct stat status;
    ASSERT_EQ(::stat(directory.file("VELMORA.INI").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    std::vector<std::string> names = run.data_files;
    names.push_back("VELMORA.INI");
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
    EXPECT_EQ(directory.listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupFirstRun, testing::ValuesIn(first_runs),
                         support::case_name);

// A file that is there but may not be read is no first run: setup stops, and leaves it alone.
TEST(SetupUnreadableFile, StopsBeforeDrawingAnything) {
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", sample_settings);
    give_to_child_user(directory.path());
    give_to_child_user(directory.file("VELMORA.INI"));
    ASSERT_EQ(::chmod(directory.file("VELMORA.INI").c_str(), 0), 0);
    const SetupForChildUser reachable;
    const support::Result result = support::run_piped(reachable.launch(directory), "1q");
    EXPECT_EQ(result.output, "\r\n\r\nCan't open VELMORA.INI.\r\n");
    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
    ASSERT_EQ(::chmod(directory.file("VELMORA.INI").c_str(), 0600), 0);
    EXPECT_EQ(directory.read("VELMORA.INI"), sample_settings);
}

// ---------------------------------------------------------------------------------------------
// Failures of the save

// The old file, one value per line, so that any rewrite would show.
constexpr std::string_view old_file = "1\n0\n1\n0\n5\n1\n3\n";

struct Failure {
    const char* name;
    std::function<void(const support::DoorDirectory&)> prepare;
    bool as_child_user;              // as nobody, so that permissions apply even to root
    std::function<void()> in_child;  // otherwise as the test's user, with this run first
};

// Failure messages name the case rather than dump its bytes.
const Failure failures[] = {
    // The directory is writable, so only the file's own permission says no.
    {"ReadOnlyFile",
     [](const support::DoorDirectory& directory) {
         give_to_child_user(directory.path());
         give_to_child_user(directory.file("VELMORA.INI"));
         ::chmod(directory.file("VELMORA.INI").c_str(), 0444);
     },
     true, {}},
    {"DirectoryNotWritable",
     [](const support::DoorDirectory& directory) {
         give_to_child_user(directory.file("VELMORA.INI"));
         ::chmod(directory.path().c_str(), ::geteuid() == 0 ? 0755 : 0555);
     },
     true, {}},
    {"WriteFails", [](const support::DoorDirectory&) {}, false,
     [] {
         const rlimit no_bytes{0, 0};
         ::setrlimit(RLIMIT_FSIZE, &no_bytes);
         ::signal(SIGXFSZ, SIG_IGN);
     }},
    // Without the signal ignored, the limit's signal must not end setup halfway.
    {"WriteFailsUnderDefaultSignal", [](const support::DoorDirectory&) {}, false,
     [] {
         const rlimit no_bytes{0, 0};
         ::setrlimit(RLIMIT_FSIZE, &no_bytes);
         ::signal(SIGXFSZ, SIG_DFL);
     }},
};

class SetupFailedSave : public testing::TestWithParam<Failure> {};

TEST_P(SetupFailedSave, LeavesTheOldFileAndNoStrayFile) {
    const Failure& failure = GetParam();
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", old_file);
    failure.prepare(directory);
    std::optional<SetupForChildUser> reachable;
    const support::Launch launch = failure.as_child_user
                                       ? reachable.emplace().launch(directory)
                                       : setup_launch(directory, failure.in_child);
    const support::Result result = support::run_piped(launch, "1q");

    EXPECT_EQ(result.finish.exit_code, 1);
    EXPECT_EQ(result.finish.signal, 0);
    EXPECT_EQ(directory.read("VELMORA.INI"), old_file);
    EXPECT_EQ(directory.listing(), "VELMORA.INI");

    const auto screen = render(result.output);
    EXPECT_EQ(screen->text(22), padded(fatal_text)) << screen->dump();
    EXPECT_LT(result.output.find(deleting_text), result.output.find(fatal_text));
    EXPECT_EQ(result.output.find(saved_text), std::string::npos);
    // The end of a failed save: cursor at the start of row 23, still bold on blue.
    int column = 0, row = 0;
    const support::Cell pen = pen_at_cursor(result.output, column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 23);
    EXPECT_EQ(pen.background, blue);
    EXPECT_TRUE(pen.bold) << screen->dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupFailedSave, testing::ValuesIn(failures),
                         support::case_name);

// ---------------------------------------------------------------------------------------------
// What a killed save left

// The id of a process that has ended and been waited for: no process runs under it now.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The temporary name a save by process owner would give VELMORA.INI, without the directory.
std::string temporary_name_of(pid_t owner, unsigned draw) {
    char name[sizeof "VELMORA.INI.abcdef"];
    temporary_files::make_name(name, "VELMORA.INI", static_cast<std::uint32_t>(owner), draw);
    return name;
}

struct LeftFiles {
    const char* name;
    std::vector<std::string> environment;  // setup's: with or without unnamed files
};

void PrintTo(const LeftFiles& value, std::ostream* out) { *out << value.name; }

class SetupAfterAKilledSave : public testing::TestWithParam<LeftFiles> {};

// A save killed between its last two steps leaves its new file under a temporary name. The next
// save removes every such file whose maker is gone, and none whose maker still runs (this test,
// or init, which runs under another user) nor one the operator named so.
TEST_P(SetupAfterAKilledSave, RemovesTheFilesOfEndedSavesOnly) {
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", old_file);
    const std::vector<std::string> abandoned = {temporary_name_of(ended_process(), 0),
                                                temporary_name_of(ended_process(), 1)};
    const std::vector<std::string> kept = {temporary_name_of(::getpid(), 0),
                                           temporary_name_of(1, 1), "VELMORA.INI.backup",
                                           "VELMORA.INI.old123"};
    for (const std::string& name : abandoned) directory.write(name, "1 1 1 1 1 1 3");
    for (const std::string& name : kept) directory.write(name, "1 1 1 1 1 1 3");

    const support::Result result =
        support::run_piped(setup_launch(directory, {}, GetParam().environment), "1q");
    ASSERT_EQ(result.finish.exit_code, 0) << directory.listing();

    std::vector<std::string> expected = kept;
    expected.push_back("VELMORA.INI");
    std::sort(expected.begin(), expected.end());
    std::string listing;
    for (const std::string& name : expected) listing += (listing.empty() ? "" : " ") + name;
    EXPECT_EQ(directory.listing(), listing) << "left by ended saves: " << abandoned[0] << ' '
                                            << abandoned[1];
    EXPECT_NE(directory.read("VELMORA.INI"), old_file);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, SetupAfterAKilledSave,
    testing::ValuesIn(std::vector<LeftFiles>{
        {"WithUnnamedFiles", {}},
        {"WithoutUnnamedFiles",
         without_unnamed_files()},
    }),
    [](const testing::TestParamInfo<LeftFiles>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// What a save runs, and a signal in the middle of one

// A save replaces the file itself: a command the operator happens to have on PATH under the name
// of the old DOS one is never run.
TEST(SetupSaveCommands, RunNoEraseFromThePath) {
    support::DoorDirectory directory, tools;
    const std::string marker = tools.file("erase-ran");
    tools.write("ERASE", "#!/bin/sh\necho \"$@\" > '" + marker + "'\n");
    ASSERT_EQ(::chmod(tools.file("ERASE").c_str(), 0755), 0);
    directory.write("VELMORA.INI", sample_settings);
    const char* const path = std::getenv("PATH");
    const support::Result result = support::run_piped(
        setup_launch(directory, {}, {"PATH=" + tools.path() + ":" + (path ? path : "/usr/bin:/bin")}),
        "1q");

    EXPECT_EQ(result.finish.exit_code, 0);
    EXPECT_EQ(directory.read("VELMORA.INI"), "0 0 1 0 5 1 3");
    EXPECT_FALSE(tools.exists("erase-ran")) << "ERASE ran with: " << tools.read("erase-ran");
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
}

struct SignalMidSave {
    const char* name;
    int signal;          // sent to setup; 0: its line is hung up, which the terminal tells it
    int ends_by_signal;  // the signal that ends setup; 0: an exit status
    int exit_code;
};

const SignalMidSave signals_mid_save[] = {
    {"HangUp", 0, SIGHUP, -1},
    {"Sigterm", SIGTERM, SIGTERM, -1},
    {"Sigint", SIGINT, 0, 128 + SIGINT},
};

// Whether the save's named temporary file, VELMORA.INI and six letters, is there.
bool temporary_file_present(const support::DoorDirectory& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        if (entry.path().filename().string().starts_with("VELMORA.INI.")) return true;
    return false;
}

class SetupSignalWhileSaving : public testing::TestWithParam<SignalMidSave> {};

// On a file system without unnamed files the new contents have a name while they are written;
// a signal then must take that name away with it.
TEST_P(SetupSignalWhileSaving, LeavesOneWholeFileAndNoStrayFile) {
    const SignalMidSave& row = GetParam();
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", old_file);
    // The shim refuses O_TMPFILE and makes fsync slow, so the named file lives long enough.
    SetupOnTerminal setup(
        directory,
        [] {
            for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) ::signal(signal_number, SIG_DFL);
        },
        without_unnamed_files());
    ASSERT_TRUE(setup.await_menu()) << setup.screen()->dump();
    ASSERT_TRUE(setup.press("1")) << setup.screen()->dump();
    setup.session().send("q");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!temporary_file_present(directory) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(temporary_file_present(directory))
        << "no named temporary file appeared; beside it: " << directory.listing();

    if (row.signal)
        ::kill(setup.session().pid(), row.signal);
    else
        setup.session().hang_up();
    const std::optional<support::Finish> finish = setup.session().wait(std::chrono::seconds(5));
    ASSERT_TRUE(finish.has_value()) << "setup did not end:\n" << setup.screen()->dump();
    EXPECT_EQ(finish->signal, row.ends_by_signal);
    if (!row.ends_by_signal) {
        EXPECT_EQ(finish->exit_code, row.exit_code);
    }
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
    const std::string after = directory.read("VELMORA.INI");
    EXPECT_TRUE(after == old_file || after == "0 0 1 0 5 1 3") << '"' << after << '"';
}

INSTANTIATE_TEST_SUITE_P(Signals, SetupSignalWhileSaving, testing::ValuesIn(signals_mid_save),
                         support::case_name);

// A door may start on another node at any moment while setup saves: every open of VELMORA.INI
// must find it, whole, with the old settings or the new.
TEST(SetupSaveWhileRead, ReaderNeverSeesAMissingOrPartialFile) {
    support::DoorDirectory directory;
    const std::string before = "0 1 1 1 1 1 3", after = "1 1 1 1 1 1 3";
    directory.write("VELMORA.INI", before);
    const std::string path = directory.file("VELMORA.INI");

    std::atomic<bool> stop{false}, caught{false};
    std::atomic<long> reads{0};
    std::string bad;  // written by the reader only, read after it has ended
    std::thread reader([&] {
        char block[64];
        while (!stop && !caught) {
            const int file = ::open(path.c_str(), O_RDONLY);
            if (file < 0) {
                bad = std::string("open failed: ") + std::strerror(errno);
                caught = true;
                break;
            }
            std::string seen;
            for (ssize_t count; (count = ::read(file, block, sizeof block)) > 0;)
                seen.append(block, static_cast<std::size_t>(count));
            ::close(file);
            if (seen != before && seen != after) {
                bad = "read \"" + seen + "\"";
                caught = true;
            }
            ++reads;
        }
    });
    constexpr int saves_in_a_row = 40;
    for (int save = 0; save < saves_in_a_row && !caught; ++save) {
        const support::Result result = support::run_piped(setup_launch(directory), "1q");
        ASSERT_EQ(result.finish.exit_code, 0) << "save " << save;
    }
    stop = true;
    reader.join();

    EXPECT_EQ(bad, "");
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(directory.read("VELMORA.INI"), before) << "after an even number of toggles";
    EXPECT_EQ(directory.listing(), "VELMORA.INI");
}

// The door itself, started again and again on another "node" while setup saves: every run must
// find a whole VELMORA.INI, so none may end with the missing-file or no-data-files message.
TEST(SetupSaveWhileRead, DoorStartedMeanwhileAlwaysShowsAQuote) {
    support::DoorDirectory directory;
    directory.write("VELMORA.INI", "0 1 0 0 0 0 3");
    for (const char* name : {"VELMORA.0", "VELMORA.1", "VELMORA.2"}) directory.write(name, "#A\n#B\n");
    directory.write("CALLER.TXT", "1\nANN\n");
    // A shell loop on its own terminal keeps starting the door until told to stop; it reports
    // only failures and, at the end, how many runs it made.
    const std::string loop = "runs=0; until [ -e stop ]; do runs=$((runs+1)); \"" VELMORA_DOOR
                             "\" CALLER.TXT </dev/null >/dev/null 2>&1 || echo \"door failed: $?\"; done; "
                             "echo \"runs: $runs\"";
    support::PtySession doors({.program = "/bin/sh", .arguments = {"-c", loop},
                               .directory = directory.path()});
    constexpr int saves_in_a_row = 40;
    for (int save = 0; save < saves_in_a_row; ++save) {
        const support::Result result = support::run_piped(setup_launch(directory), "1q");
        ASSERT_EQ(result.finish.exit_code, 0) << "save " << save;
    }
    directory.write("stop", "");
    ASSERT_TRUE(doors.wait(std::chrono::seconds(20)).has_value()) << doors.output();
    EXPECT_EQ(doors.output().find("door failed"), std::string::npos) << doors.output();
    EXPECT_NE(doors.output().find("runs: "), std::string::npos) << doors.output();
    EXPECT_EQ(doors.output().find("runs: 0\r"), std::string::npos) << "the door never ran";
}

// Starts setup in directory with "1q" piped in and sends it SIGKILL once delay has passed,
// unless it has ended by then; returns once every process it started has ended too. True when
// the kill ended it.
bool kill_setup_after(const support::DoorDirectory& directory, std::chrono::microseconds delay,
                      const std::vector<std::string>& environment = {}) {
    // What setup leaves running when killed is handed to this process, to be waited for.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Held, SIGCHLD can be waited for with a timeout finer than a millisecond.
    sigset_t child_ended, previous_mask;
    sigemptyset(&child_ended);
    sigaddset(&child_ended, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &child_ended, &previous_mask);
    int keys[2];
    if (::pipe(keys) != 0) throw std::runtime_error("pipe failed");
    const pid_t setup = ::fork();
    if (setup == 0) {
        ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (::chdir(directory.path().c_str()) != 0 || nowhere < 0) ::_exit(126);
        ::dup2(keys[0], STDIN_FILENO);
        ::dup2(nowhere, STDOUT_FILENO);
        for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
        ::close(keys[0]);
        ::close(keys[1]);
        ::execl(VELMORA_SETUP, VELMORA_SETUP, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(keys[0]);
    [[maybe_unused]] const auto sent = ::write(keys[1], "1q", 2);
    ::close(keys[1]);

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
    const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(delay - seconds);
    const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>(rest.count())};
    while (::sigtimedwait(&child_ended, nullptr, &timeout) < 0 && errno == EINTR) {
    }
    // Until it is reaped, setup's id names no other process, so a late kill is harmless.
    ::kill(setup, SIGKILL);
    int status = 0;
    ::waitpid(setup, &status, 0);
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // A SIGCHLD still pending is dropped on unblocking: its action is to be ignored.
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        throw std::runtime_error("setup ended with status " + std::to_string(WEXITSTATUS(status)));
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A process that keeps running until the test ends it: a live maker of a temporary file. It is
// no child of this one (kill_setup_after waits for every child), but a grandchild let go.
class LiveProcess {
public:
    LiveProcess() {
        int id_pipe[2];
        if (::pipe(id_pipe) != 0) throw std::runtime_error("pipe failed");
        const pid_t child = ::fork();
        if (child == 0) {
            const pid_t grandchild = ::fork();
            if (grandchild == 0) {
                ::close(id_pipe[0]);
                ::close(id_pipe[1]);
                for (;;) ::pause();
            }
            [[maybe_unused]] const auto sent = ::write(id_pipe[1], &grandchild, sizeof grandchild);
            ::_exit(0);
        }
        ::close(id_pipe[1]);
        if (::read(id_pipe[0], &id_, sizeof id_) != sizeof id_) id_ = -1;
        ::close(id_pipe[0]);
        ::waitpid(child, nullptr, 0);
        if (id_ <= 0) throw std::runtime_error("no live process");
    }
    ~LiveProcess() { ::kill(id_, SIGKILL); }
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;
    pid_t id() const { return id_; }

private:
    pid_t id_ = -1;
};

// Names, sorted and joined with spaces, as DoorDirectory::listing shows them.
std::string listing_of(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
    return listing;
}

struct StormFileSystem {
    const char* name;
    bool unnamed;                          // setup writes into an unnamed file
    std::vector<std::string> environment;  // setup's
};

void PrintTo(const StormFileSystem& value, std::ostream* out) { *out << value.name; }

class SetupKilledWhileSaving : public testing::TestWithParam<StormFileSystem> {};

// setup ended by SIGKILL at any moment of a save, as an operator's kill -9 or a crash ends it:
// VELMORA.INI is whole, with the old settings or the new; what a kill leaves beside it is a
// temporary file that the next save that gets that far removes (with unnamed files, only the new
// file, whole, and seldom); the file of a maker that still runs is never removed.
TEST_P(SetupKilledWhileSaving, LeavesOneWholeFileAndTheNextSaveSweepsWhatIsLeft) {
    const StormFileSystem& row = GetParam();
    support::DoorDirectory directory;
    if (row.unnamed) {
        const int unnamed = ::open(directory.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
        if (unnamed < 0) GTEST_SKIP() << "no unnamed files here: " << std::strerror(errno);
        ::close(unnamed);
    }
    const std::string one = "1 1 1 1 1 1 3", other = "0 1 1 1 1 1 3";
    directory.write("VELMORA.INI", one);
    const LiveProcess live_maker;
    const std::string live_file = temporary_name_of(live_maker.id(), 0);
    directory.write(live_file, "saving");
    const std::string settled = listing_of({"VELMORA.INI", live_file});
    // The kills are spread over a whole run, however long a run takes on this machine: the
    // median of a few runs that end by themselves to start with.
    std::vector<std::chrono::microseconds> whole_runs;
    for (int run = 0; run < 5; ++run) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_FALSE(kill_setup_after(directory, std::chrono::seconds(10), row.environment));
        whole_runs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started));
    }
    std::nth_element(whole_runs.begin(), whole_runs.begin() + 2, whole_runs.end());
    const std::chrono::microseconds whole_run = whole_runs[2];
    const unsigned seed = std::random_device{}();
    std::cout << "seed " << seed << std::endl;
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> share_of_span(0, 1);
    // A loaded machine runs setup slower or faster from one moment to the next, so the span the
    // delays are drawn from follows what the kills find: a run that ends by itself before its
    // kill shortens it, a kill lengthens it a little. About four runs in five are then killed,
    // at any point of a run, whatever the load does.
    double span = static_cast<double>(whole_run.count()) * 5 / 4;

    constexpr int runs = 400;
    int killed = 0, replaced = 0, split = 0, swept = 0;
    std::vector<std::string> left_before;
    for (int run = 0; run < runs; ++run) {
        const std::string before = directory.read("VELMORA.INI");
        const std::chrono::microseconds delay(static_cast<long>(span * share_of_span(generator)));
        const bool was_killed = kill_setup_after(directory, delay, row.environment);
        killed += was_killed;
        span = std::max(span * (was_killed ? 1.05 : 0.8), 1.0);
        const std::string after = directory.read("VELMORA.INI");
        const std::string where = "seed " + std::to_string(seed) + ", run " +
                                  std::to_string(run) + ", killed after " +
                                  std::to_string(delay.count()) + " us";
        ASSERT_TRUE(after == one || after == other) << where << ": \"" << after << '"';
        replaced += after != before;
        ASSERT_TRUE(directory.exists(live_file)) << where << ": a live maker's file was removed";
        ASSERT_EQ(directory.read(live_file), "saving") << where;
        // With unnamed files, the one place a SIGKILL can split a save is between giving the
        // new file its temporary name and renaming it over VELMORA.INI, two system calls apart:
        // what it leaves is then the new file, whole, under the name check warns about.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
            const std::string name = entry.path().filename().string();
            if (name == "VELMORA.INI" || name == live_file) continue;
            ASSERT_TRUE(temporary_files::is_temporary_name(name, "VELMORA.INI"))
                << where << ": " << directory.listing();
            const std::string content = directory.read(name);
            if (row.unnamed) {
                ASSERT_TRUE(content == one || content == other)
                    << where << ": \"" << content << '"';
            }
            left.push_back(name);
        }
        // A run that ended by itself went through its sweep: nothing left before it stays.
        if (!was_killed) {
            ASSERT_EQ(directory.listing(), settled) << where << ": not swept";
        }
        for (const std::string& name : left)
            split += std::find(left_before.begin(), left_before.end(), name) == left_before.end();
        for (const std::string& name : left_before)
            swept += std::find(left.begin(), left.end(), name) == left.end();
        left_before = left;
    }
    ASSERT_FALSE(kill_setup_after(directory, std::chrono::seconds(10), row.environment));
    EXPECT_EQ(directory.listing(), settled) << "seed " << seed << ": the last save swept nothing";
    std::cout << killed << " of " << runs << " runs killed, " << split << " left a file, "
              << swept << " leftovers swept\n";
    if (row.unnamed) {
        EXPECT_LE(split, runs / 20) << "seed " << seed;
    } else {
        EXPECT_GT(swept, 0) << "seed " << seed << ": no kill left a file to sweep";
    }
    // Kills that all came too early, or all too late, would prove nothing.
    EXPECT_GT(killed, runs / 4) << "a whole run took " << whole_run.count() << " us at first, "
                                << "the kills last came within " << span << " us";
    EXPECT_GT(replaced, 0);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, SetupKilledWhileSaving,
    testing::ValuesIn(std::vector<StormFileSystem>{
        {"WithUnnamedFiles", true, {}},
        // The shim's fsync at its own speed: the kills are spread over the whole save.
        {"WithoutUnnamedFiles", false, with(without_unnamed_files(), "VELMORA_SHIM_FSYNC=at-once")},
    }),
    [](const testing::TestParamInfo<StormFileSystem>& info) { return info.param.name; });

}  // namespace
}  // namespace setup_test
