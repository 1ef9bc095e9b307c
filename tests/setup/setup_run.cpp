// SPDX-License-Identifier: MIT
#include "tests/setup/setup_run.hpp"

#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

#include "tests/support/text.hpp"

namespace setup_test {

using namespace std::chrono_literals;
using support::count_of;

namespace {

// Every round of the menu ends by parking the cursor here, on row 5, column 24.
constexpr std::string_view park = "\e[5;24H";

const passwd* child_user() {
    static const passwd* const nobody = ::getpwnam("nobody");
    return nobody;
}

}  // namespace

support::Launch setup_launch(const support::DoorDirectory& directory,
                             std::function<void()> in_child,
                             std::vector<std::string> environment) {
    support::Launch launch;
    launch.program = VELMORA_SETUP;
    launch.directory = directory.path();
    // In the C locale setup sends CP437 bytes, which these tests spell out.
    launch.environment = {"LC_ALL=C"};
    launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
    launch.in_child = std::move(in_child);
    return launch;
}

std::unique_ptr<support::Screen> render(std::string_view output) {
    auto screen = std::make_unique<support::Screen>(25, 80);
    screen->feed(output);
    return screen;
}

std::string snapshot(const support::Screen& screen) {
    std::string picture;
    for (int row = 1; row <= 25; ++row) {
        picture += std::to_string(row) + ":";
        for (int column = 1; column <= 80; ++column) {
            const support::Cell cell = screen.cell(column, row);
            picture += cell.glyph + std::to_string(cell.foreground) +
                       std::to_string(cell.background) + (cell.bold ? "b" : "n");
        }
        picture += "\n";
    }
    return picture;
}

support::Cell pen_at_cursor(std::string_view output, int& column, int& row) {
    support::Screen screen(25, 80);
    screen.feed(output);
    std::tie(column, row) = screen.cursor();
    screen.feed("X");
    return screen.cell(column, row);
}

void drop_privileges() {
    if (::geteuid() != 0) return;
    const passwd* user = child_user();
    if (!user || ::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 ||
        ::setuid(user->pw_uid) != 0)
        ::_exit(125);
}

void give_to_child_user(const std::string& path) {
    if (::geteuid() != 0) return;
    const passwd* user = child_user();
    if (!user || ::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot give " + path + " to nobody");
}

SetupForChildUser::SetupForChildUser() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "velmora-setup-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const fs::path copy = fs::path(folder_) / "setup";
    program_ = copy.string();
    fs::copy_file(VELMORA_SETUP, copy);
    constexpr fs::perms everyone_enters = fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec;
    fs::permissions(folder_, everyone_enters);
    fs::permissions(copy, everyone_enters);
}

SetupForChildUser::~SetupForChildUser() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

support::Launch SetupForChildUser::launch(const support::DoorDirectory& directory) const {
    support::Launch launch = setup_launch(directory, drop_privileges);
    launch.program = program_;
    return launch;
}

std::vector<pid_t> SetupForChildUser::running() const {
    namespace fs = std::filesystem;
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A zombie's executable reads as no path at all.
        std::error_code unreadable;
        if (fs::read_symlink(entry.path() / "exe", unreadable).string() == program_)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

SetupOnTerminal::SetupOnTerminal(const support::DoorDirectory& directory,
                                 std::function<void()> in_child,
                                 std::vector<std::string> environment)
    : session_(setup_launch(directory, std::move(in_child), std::move(environment))) {}

termios SetupOnTerminal::mode() const {
    termios mode{};
    ::tcgetattr(session_.slave(), &mode);
    return mode;
}


bool SetupOnTerminal::await_menu() {
    return session_.read_until([&](const std::string& seen) {
        return count_of(seen, park) >= rounds_ && (mode().c_lflag & ICANON) == 0;
    });
}

bool SetupOnTerminal::press(std::string_view key) {
    session_.send(key);
    ++rounds_;
    return await_menu();
}

bool SetupOnTerminal::start_number_entry() {
    session_.send("7");
    // The blue field, the cursor put back into it, and the terminal in line mode.
    return session_.read_until([&](const std::string& seen) {
        return seen.ends_with("\e[0;1;44m   \e[13;67H") && (mode().c_lflag & ICANON) != 0;
    });
}

bool SetupOnTerminal::type_line(std::string_view line) {
    session_.send(line);
    ++rounds_;
    return await_menu();
}

std::optional<support::Finish> SetupOnTerminal::finish_with(std::string_view key) {
    session_.send(key);
    return session_.wait();
}

}  // namespace setup_test
