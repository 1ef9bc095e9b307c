#include "setup/settings.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/failure_log.hpp"
#include "common/output.hpp"
#include "common/terminal.hpp"
#include "platform/files.hpp"
#include "setup/screen.hpp"

extern char** environ;

DisplayOptions setup_options;

void load_setup_options() {
    const int file = files::open_regular(config_file_name);
    if (file < 0) {
        failure_log::report({"Can't open VELMORA.INI."});
        output::print("\n\nCan't open VELMORA.INI.\n");
        std::exit(1);
    }
    read_options(file, setup_options);
    ::close(file);
}

namespace {

// The new contents are written beside VELMORA.INI first, so that renaming them over it replaces
// the file in one step: a door starting meanwhile reads the old file or the new one, whole.
constexpr char temporary_pattern[] = "VELMORA.INI.XXXXXX";

// The signals that would end setup while the temporary file exists. They are held back until it
// has been renamed or removed, then take effect as usual.
constexpr int held_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// The owner and permission bits the new file takes over from the old one.
struct OldFile {
    mode_t permissions;
    uid_t owner;
    gid_t group;
    bool exists;
};

// Learns what the new file must keep from the old one. False when this user may not write the
// old file: renaming over it would succeed in a writable directory, but a read-only
// VELMORA.INI is the operator's way of saying "leave it".
bool inspect_old_file(OldFile& old) {
    struct stat status;
    if (::stat(config_file_name, &status) != 0) {
        if (errno != ENOENT) return false;
        // Removed since start-up: create it as opening it for writing would have.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        old = {static_cast<mode_t>(0666 & ~mask), 0, 0, false};
        return true;
    }
    old = {static_cast<mode_t>(status.st_mode & 07777), status.st_uid, status.st_gid, true};
    return ::faccessat(AT_FDCWD, config_file_name, W_OK, AT_EACCESS) == 0;
}

// Gives the new file the old one's owner (best effort: only root may give a file away) and
// permission bits. A file system without permission bits (FAT) counts as kept when the new file
// already shows the old bits.
bool keep_attributes(int file, const OldFile& old) {
    // A refusal is no failure: the file then stays this user's, readable by the old bits.
    if (old.exists) {
        [[maybe_unused]] const int refused = ::fchown(file, old.owner, old.group);
    }
    if (::fchmod(file, old.permissions) == 0) return true;
    struct stat status;
    return ::fstat(file, &status) == 0 && (status.st_mode & 07777) == old.permissions;
}

// Writes the settings to a new temporary file and makes them durable. On failure no file is
// left behind.
bool write_temporary(char* name, const OldFile& old) {
    const int file = ::mkostemp(name, O_CLOEXEC);
    if (file < 0) return false;
    bool written = keep_attributes(file, old) && write_options(file, setup_options) &&
                   ::fsync(file) == 0;
    // The held signals cannot interrupt close, so a failure here is a real one (NFS, quota).
    written = ::close(file) == 0 && written;
    if (!written) ::unlink(name);
    return written;
}

// Hands "ERASE VELMORA.INI" to the command interpreter and waits for it; its result is not
// wanted. No POSIX shell knows ERASE, and its complaint must not land in the menu screen, so the
// interpreter's input and output are /dev/null.
void run_erase_command(const sigset_t& signal_mask) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    ::posix_spawnattr_init(&attributes);
    // The interpreter gets the signal mask setup had before the save held signals back.
    ::posix_spawnattr_setsigmask(&attributes, &signal_mask);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char shell_name[] = "sh";
    char option[] = "-c";
    char command[] = "ERASE VELMORA.INI";
    char* arguments[] = {shell_name, option, command, nullptr};
    pid_t shell;
    if (::posix_spawn(&shell, "/bin/sh", &actions, &attributes, arguments, environ) == 0) {
        int status;
        while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
}

// Makes the rename itself durable. The new file is in place by now, so a failure here is not
// reported: the old contents are gone either way.
void sync_directory() {
    const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return;
    ::fsync(directory);
    ::close(directory);
}

// The end of a save that could not replace the file; attributes stay as show_status left them.
[[noreturn]] void fail_save() {
    failure_log::report({"FATAL ERROR! Can't create VELMORA.INI!"});
    show_status("FATAL ERROR! Can't create VELMORA.INI!");
    terminal::goto_xy(1, 23);
    std::exit(1);
}

}  // namespace

void save_options() {
    sigset_t held, previous_mask;
    sigemptyset(&held);
    for (int signal_number : held_signals) sigaddset(&held, signal_number);
    ::sigprocmask(SIG_BLOCK, &held, &previous_mask);
    // Under a file-size limit a write must fail and be reported, not kill setup mid-save.
    struct sigaction ignore_size_signal {}, previous_size_action;
    ignore_size_signal.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore_size_signal, &previous_size_action);

    char temporary[sizeof temporary_pattern];
    std::copy(std::begin(temporary_pattern), std::end(temporary_pattern), temporary);
    OldFile old;
    const bool written = inspect_old_file(old) && write_temporary(temporary, old);
    // A failed save must leave the old file as it was, so the erase runs only when the new
    // contents are ready; it prints nothing, so the operator sees the same texts either way.
    if (written) run_erase_command(previous_mask);
    show_status("Deleting old VELMORA.INI ...");
    const bool replaced = written && std::rename(temporary, config_file_name) == 0;
    if (written && !replaced) ::unlink(temporary);
    if (replaced) sync_directory();

    ::sigaction(SIGXFSZ, &previous_size_action, nullptr);
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    if (!replaced) fail_save();
    show_status("New Velmora values saved. Thank you for using another fine Tarvik product.");
}
