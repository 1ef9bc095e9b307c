// SPDX-License-Identifier: MIT
#include "tests/support/special_file.hpp"

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace support {

const std::vector<SpecialFileKind>& special_file_kinds() {
    static const std::vector<SpecialFileKind> kinds{
        {"Fifo", SpecialFile::fifo},
        {"DevZeroLink", SpecialFile::device_link},
        {"Directory", SpecialFile::directory},
        {"Socket", SpecialFile::socket},
    };
    return kinds;
}

namespace {

void bind_socket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) throw std::runtime_error("socket failed");
    const bool bound = ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // The socket's name stays in the folder after its descriptor is closed.
    ::close(server);
    if (!bound) throw std::runtime_error("cannot bind a socket at " + path);
}

}  // namespace

void make_special_file(SpecialFile kind, const std::string& path) {
    switch (kind) {
    case SpecialFile::fifo:
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path);
        return;
    case SpecialFile::device_link:
        std::filesystem::create_symlink("/dev/zero", path);
        return;
    case SpecialFile::directory:
        std::filesystem::create_directory(path);
        return;
    case SpecialFile::socket:
        bind_socket(path);
        return;
    }
}

}  // namespace support
