// SPDX-License-Identifier: MIT
// A Windows board of the tests' own, as small as a board that runs DOOR32.SYS doors can be:
//
//   board DOOR DIRECTORY NAME [COMM-TYPE [DOOR-OPTION...]]
//
// It listens on 127.0.0.1 on a port the system picks and says "port N" on standard output, takes
// one caller, writes DIRECTORY\DOOR32.SYS for them (comm type 2 and the caller's socket as an
// inheritable handle, or comm type 0, a local logon on the board's own standard input and
// output) and runs DOOR there with the options given and the drop file's path, as Mystic,
// Synchronet and WWIV do on Windows. When the door ends it says "door ended CODE" and hangs up on the caller.

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void give_up(const char* what) {
    std::fprintf(stderr, "board: %s failed (error %lu, socket error %d)\n", what, ::GetLastError(),
                 ::WSAGetLastError());
    std::exit(2);
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

SOCKET listen_on_loopback() {
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) give_up("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        give_up("listen");
    say("port " + std::to_string(ntohs(address.sin_port)));
    return listener;
}

// The eleven lines of DOOR32.SYS: comm type, handle, baud rate, board, user record, real name,
// handle (alias), security level, minutes left, emulation (1: ANSI), node.
void write_drop_file(const std::string& path, int comm_type, SOCKET caller, const char* name) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) give_up("writing DOOR32.SYS");
    std::fprintf(file, "%d\r\n%llu\r\n38400\r\nVelmora Test Board 1.0\r\n1\r\n%s\r\n%s\r\n"
                       "10\r\n60\r\n1\r\n1\r\n",
                 comm_type, comm_type == 0 ? 0ull : static_cast<unsigned long long>(caller),
                 name, name);
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: board DOOR DIRECTORY NAME [COMM-TYPE [DOOR-OPTION...]]\n", stderr);
        return 2;
    }
    const std::string door = argv[1], directory = argv[2];
    const int comm_type = argc > 4 ? std::atoi(argv[4]) : 2;
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) give_up("WSAStartup");

    const SOCKET listener = listen_on_loopback();
    const SOCKET caller = ::accept(listener, nullptr, nullptr);
    if (caller == INVALID_SOCKET) give_up("accept");
    ::closesocket(listener);
    // Only the caller's socket goes to the door; the board's standard handles go as they are.
    if (comm_type != 0 &&
        !::SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                                HANDLE_FLAG_INHERIT))
        give_up("SetHandleInformation");

    const std::string drop_file = directory + "\\DOOR32.SYS";
    write_drop_file(drop_file, comm_type, caller, argv[3]);

    std::string command_line = "\"" + door + "\"";
    for (int option = 5; option < argc; ++option) command_line += std::string(" ") + argv[option];
    command_line += " \"" + drop_file + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(door.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          directory.c_str(), &startup, &process))
        give_up("CreateProcess");
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    say("door ended " + std::to_string(code));
    // The board hangs up on the caller once the door is done, as a board's logoff does.
    ::shutdown(caller, SD_BOTH);
    ::closesocket(caller);
    ::WSACleanup();
    return 0;
}
