// SPDX-License-Identifier: MIT
#include "tests/support/attached_line.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "common/output.hpp"
#include "platform/console.hpp"

namespace support {
namespace {

constexpr unsigned hang_limit_seconds = 30;

void close_if_open(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

}  // namespace

AttachedLine::AttachedLine(Kind kind) : kind_(kind) {
    output::open();
    if (kind == Kind::socket) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair failed");
        kind_ = Kind::pipes;
        socket_ = true;
        in_ = out_ = ends[0];
        keys_ = bytes_ = ends[1];
        console::attach_socket(in_, console::SocketTelnet::board);
    } else if (kind == Kind::terminal) {
        int master, slave;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        // The bytes as written, with no CR added on the way out.
        termios mode;
        ::tcgetattr(slave, &mode);
        mode.c_oflag &= ~OPOST;
        ::tcsetattr(slave, TCSANOW, &mode);
        in_ = out_ = slave;
        keys_ = bytes_ = master;
    } else {
        int keys[2], bytes[2];
        if (::pipe2(keys, O_CLOEXEC) != 0 || ::pipe2(bytes, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        in_ = keys[0];
        keys_ = keys[1];
        out_ = bytes[1];
        bytes_ = bytes[0];
    }
    console::attach(in_, out_);
    ::alarm(hang_limit_seconds);
}

AttachedLine::AttachedLine(console::SocketTelnet telnet) : kind_(Kind::pipes), socket_(true) {
    output::open();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("socketpair failed");
    in_ = out_ = ends[0];
    keys_ = bytes_ = ends[1];
    console::attach_socket(in_, telnet);
    ::alarm(hang_limit_seconds);
}

AttachedLine::AttachedLine(int output) : kind_(Kind::pipes) {
    output::open();
    int keys[2];
    if (::pipe2(keys, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    in_ = keys[0];
    keys_ = keys[1];
    out_ = output;
    console::attach(in_, out_);
    ::alarm(hang_limit_seconds);
}

AttachedLine::~AttachedLine() {
    ::alarm(0);
    console::attach_standard();
    if (kind_ == Kind::terminal || socket_) {
        close_if_open(in_);
        close_if_open(keys_);
        return;
    }
    close_if_open(in_);
    close_if_open(keys_);
    if (bytes_ >= 0) close_if_open(out_);
    close_if_open(bytes_);
}

void AttachedLine::type(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t count = ::write(keys_, keys.data(), keys.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throw std::runtime_error("typing failed");
        keys.remove_prefix(static_cast<std::size_t>(count));
    }
}

void AttachedLine::end_keys() {
    if (kind_ == Kind::terminal || socket_) {
        // The far side of a terminal or a socket going is a hang-up; the console's end stays
        // open until the end.
        close_if_open(keys_);
        bytes_ = -1;
        return;
    }
    close_if_open(keys_);
}

std::string AttachedLine::written() {
    output::flush();
    std::string seen;
    if (bytes_ < 0 || kind_ == Kind::terminal) return seen;
    for (;;) {
        pollfd ready{bytes_, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return seen;
        char block[4096];
        const ssize_t count = ::read(bytes_, block, sizeof block);
        if (count <= 0) return seen;
        seen.append(block, static_cast<std::size_t>(count));
    }
}

}  // namespace support
