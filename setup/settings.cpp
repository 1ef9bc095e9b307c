#include "setup/settings.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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
// While they are written the file has no name, so that setup killed or a power cut mid-save
// leaves nothing behind; it is given a name of this pattern just before the rename.
constexpr char temporary_pattern[] = "VELMORA.INI.XXXXXX";
constexpr std::size_t random_letters = 6;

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

// The file that takes the new contents.
struct NewFile {
    int descriptor = -1;         // -1 once closed
    bool named = false;          // false: the descriptor alone holds the file; closing it ends it
    char name[sizeof temporary_pattern]{};
    char descriptor_path[32]{};  // /proc/self/fd/N, through which an unnamed file gets its name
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

// Puts a fresh temporary name into file.name: the pattern with its six X replaced by letters and
// digits drawn from the clock, the process id and the attempt.
void choose_temporary_name(NewFile& file, unsigned attempt) {
    constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t value = static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          (static_cast<std::uint64_t>(::getpid()) << 40) ^
                          (attempt * 0x9E3779B97F4A7C15u);
    std::copy(std::begin(temporary_pattern), std::end(temporary_pattern), file.name);
    char* const random_part = file.name + sizeof temporary_pattern - 1 - random_letters;
    for (std::size_t place = 0; place < random_letters; ++place, value /= letters.size())
        random_part[place] = letters[value % letters.size()];
}

// Opens the file for the new contents in the door directory, where the rename stays on one file
// system: unnamed where the file system allows it, otherwise a named temporary file, which a
// kill mid-save leaves behind.
bool create_new_file(NewFile& file) {
#ifdef O_TMPFILE
    file.descriptor = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file.descriptor >= 0) {
        // The name comes through /proc, which lets any user link the file; linkat's
        // AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH before Linux 6.10. Without /proc (a
        // chroot) the named file must do.
        constexpr std::string_view descriptor_folder = "/proc/self/fd/";
        char* const number = std::copy(descriptor_folder.begin(), descriptor_folder.end(),
                                       file.descriptor_path);
        std::to_chars(number, std::end(file.descriptor_path) - 1, file.descriptor);
        if (::faccessat(AT_FDCWD, file.descriptor_path, F_OK, 0) == 0) {
            choose_temporary_name(file, 0);
            return true;
        }
        ::close(file.descriptor);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // Only a file system or kernel without unnamed files calls for the named file; any other
        // refusal, such as a directory this user may not write, would refuse that too.
        return false;
    }
#endif
    std::copy(std::begin(temporary_pattern), std::end(temporary_pattern), file.name);
    file.descriptor = ::mkostemp(file.name, O_CLOEXEC);
    file.named = file.descriptor >= 0;
    return file.named;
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

// Writes the settings into the new file and makes them durable. A named file is closed here,
// while a failed close can still fail the save; an unnamed one must stay open until it is
// linked, and its close has nothing to add once fsync has succeeded.
bool write_new_file(NewFile& file, const OldFile& old) {
    bool written = keep_attributes(file.descriptor, old) &&
                   write_options(file.descriptor, setup_options) && ::fsync(file.descriptor) == 0;
    if (file.named) {
        // The held signals cannot interrupt close, so a failure here is a real one (NFS, quota).
        written = ::close(file.descriptor) == 0 && written;
        file.descriptor = -1;
    }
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
    // The interpreter gets the signal mask setup had before the save held signals back, and
    // SIGPIPE as usual: setup ignores it only for its own writes.
    ::posix_spawnattr_setsigmask(&attributes, &signal_mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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

// Gives an unnamed new file its temporary name. A name already taken, say by a named file that
// a killed setup left, costs another draw.
bool link_new_file(NewFile& file) {
    constexpr unsigned attempts = 100;
    for (unsigned attempt = 1; attempt <= attempts; ++attempt) {
        if (::linkat(AT_FDCWD, file.descriptor_path, AT_FDCWD, file.name, AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) return false;
        choose_temporary_name(file, attempt);
    }
    return false;
}

// Renames the new file over VELMORA.INI, giving an unnamed one its name just before, and makes
// the rename durable. A name it cannot rename, it removes.
bool move_into_place(NewFile& file) {
    if (!file.named && !link_new_file(file)) return false;
    if (std::rename(file.name, config_file_name) != 0) {
        ::unlink(file.name);
        return false;
    }
    sync_directory();
    return true;
}

// Moves the new file into place from a child process: a kill of setup between the link and the
// rename would leave the temporary name behind, but it does not reach the child, which finishes
// the move. The child has the same descriptors, so /proc/self/fd/N names the same file there.
// Where no child can be made, setup moves the file itself.
bool replace_old_file(NewFile& file) {
    const pid_t mover = ::fork();
    if (mover == 0) ::_exit(move_into_place(file) ? 0 : 1);
    if (mover < 0) return move_into_place(file);
    int status = 0;
    while (::waitpid(mover, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    // The mover's exit status is the save's outcome; SIGCHLD ignored, as setup may have been
    // started, would throw it away.
    struct sigaction default_child_signal {}, previous_child_action;
    default_child_signal.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &default_child_signal, &previous_child_action);

    OldFile old;
    NewFile file;
    const bool written =
        inspect_old_file(old) && create_new_file(file) && write_new_file(file, old);
    // A failed save must leave the old file as it was, so the erase runs only when the new
    // contents are ready; it prints nothing, so the operator sees the same texts either way.
    if (written) run_erase_command(previous_mask);
    show_status("Deleting old VELMORA.INI ...");
    const bool replaced = written && replace_old_file(file);
    if (!written && file.named) ::unlink(file.name);
    // An unnamed file that was never linked goes with this close.
    if (file.descriptor >= 0) ::close(file.descriptor);

    ::sigaction(SIGCHLD, &previous_child_action, nullptr);
    ::sigaction(SIGXFSZ, &previous_size_action, nullptr);
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    if (!replaced) fail_save();
    show_status("New Velmora values saved. Thank you for using another fine Tarvik product.");
}
