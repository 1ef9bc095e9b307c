// SPDX-License-Identifier: MIT
#include "platform/process.hpp"

#include <windows.h>

namespace process {

std::uint32_t id() { return ::GetCurrentProcessId(); }

// One this user may not look at runs all the same.
bool runs(std::uint32_t process) {
    const HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!handle) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = !::GetExitCodeProcess(handle, &code) || code == STILL_ACTIVE;
    ::CloseHandle(handle);
    return running;
}

}  // namespace process
