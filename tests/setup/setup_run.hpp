// SPDX-License-Identifier: MIT
#pragma once
// setup on a pseudo-terminal, driven key by key: each key is sent only once setup waits for it,
// so that nothing is typed into the wrong terminal mode.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

#include "tests/support/door_directory.hpp"
#include "tests/support/process.hpp"
#include "tests/support/screen.hpp"

namespace setup_test {

// The file's values as setup writes them, for readable expectations.
inline constexpr std::string_view sample_settings = "1 0 1 0 5 1 3";

// The status texts, as the operator reads them.
inline constexpr std::string_view deleting_text = "Deleting old VELMORA.INI ...";
inline constexpr std::string_view saved_text =
    "New Velmora values saved. Thank you for using another fine Tarvik product.";
inline constexpr std::string_view fatal_text = "FATAL ERROR! Can't create VELMORA.INI!";

// A launch of the built setup in directory, in the C locale unless environment says otherwise.
support::Launch setup_launch(const support::DoorDirectory& directory,
                             std::function<void()> in_child = {},
                             std::vector<std::string> environment = {});

// What a byte stream leaves on an 80x25 screen.
std::unique_ptr<support::Screen> render(std::string_view output);

// Every cell of the screen with its colours, one line per row, for comparing whole screens.
std::string snapshot(const support::Screen& screen);

// The cell where the next glyph would land, with the colours it would get: a probe glyph is
// written at the cursor of the rendered output.
support::Cell pen_at_cursor(std::string_view output, int& column, int& row);

// In the child: gives up root for the user nobody, so that file permissions apply. Runs as the
// test's own user otherwise.
void drop_privileges();
// Makes path owned by the user the child will run as (see drop_privileges).
void give_to_child_user(const std::string& path);

// setup copied into a fresh directory that every user may enter, for runs as the child user: the
// build tree may lie in a checkout that only its owner can reach. The copy goes with the object.
class SetupForChildUser {
public:
    SetupForChildUser();
    ~SetupForChildUser();
    SetupForChildUser(const SetupForChildUser&) = delete;
    SetupForChildUser& operator=(const SetupForChildUser&) = delete;

    // A launch of the copy in directory that drops to the child user first.
    support::Launch launch(const support::DoorDirectory& directory) const;
    const std::string& program() const { return program_; }
    // The processes that run the copy now, zombies aside.
    std::vector<pid_t> running() const;

private:
    std::string folder_;
    std::string program_;
};

class SetupOnTerminal {
public:
    explicit SetupOnTerminal(const support::DoorDirectory& directory,
                             std::function<void()> in_child = {},
                             std::vector<std::string> environment = {});
    // Whatever launch runs on the terminal, as long as it runs setup there.
    explicit SetupOnTerminal(const support::Launch& launch) : session_(launch) {}

    // Waits until setup waits for a menu key: the cursor move that ends each round is out and the
    // terminal is in key mode. False on a timeout.
    bool await_menu();
    // Sends one key (or one key's escape sequence) and waits for the menu again.
    bool press(std::string_view key);
    // Key '7': sends it and waits until the cursor is in the entry field and the terminal in
    // line mode.
    bool start_number_entry();
    // Types a line into the entry and waits for the menu again.
    bool type_line(std::string_view line);
    bool enter_number(std::string_view line) { return start_number_entry() && type_line(line); }
    // Sends the final key and waits for the end.
    std::optional<support::Finish> finish_with(std::string_view key);

    support::PtySession& session() { return session_; }
    const std::string& output() const { return session_.output(); }
    std::unique_ptr<support::Screen> screen() const { return render(output()); }
    termios mode() const;

private:
    support::PtySession session_;
    // How many rounds of the menu have ended with the cursor parked: the static screen's own
    // park, the first paint's, then one per key.
    std::size_t rounds_ = 2;
};

}  // namespace setup_test
