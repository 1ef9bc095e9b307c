#include "common/failure_log.hpp"

#include <syslog.h>
#include <unistd.h>

namespace failure_log {
namespace {

const char* program_ident = "velmora";
const char* logged_caller_file = nullptr;

// One log entry as it is built: long paths are cut rather than spilling over.
class Entry {
public:
    void add(std::string_view text) {
        for (char byte : text) {
            if (byte == '\a' || byte == '\r') continue;
            // Line ends become blanks between the message's words, and none at its ends.
            if (byte == '\n') {
                pending_blank_ = size_ > 0;
                continue;
            }
            // A blank of the text's own stands for the line end.
            if (pending_blank_ && byte != ' ') put(' ');
            pending_blank_ = false;
            put(byte);
        }
    }
    const char* text() {
        text_[size_] = '\0';
        return text_;
    }

private:
    void put(char byte) {
        if (size_ < sizeof text_ - 1) text_[size_++] = byte;
    }

    char text_[2048];
    std::size_t size_ = 0;
    bool pending_blank_ = false;
};

}  // namespace

void identify(const char* ident, const char* caller_file) {
    program_ident = ident;
    logged_caller_file = caller_file;
}

void report(std::initializer_list<std::string_view> message) {
    Entry entry;
    for (std::string_view piece : message) entry.add(piece);
    char directory[1024];
    entry.add(" (door directory ");
    entry.add(::getcwd(directory, sizeof directory) ? directory : "unknown");
    if (logged_caller_file) {
        entry.add(", caller file ");
        entry.add(logged_caller_file);
    }
    entry.add(")");
    ::openlog(program_ident, LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", entry.text());
    ::closelog();
}

}  // namespace failure_log
