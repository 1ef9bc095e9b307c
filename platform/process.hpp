// SPDX-License-Identifier: MIT
#pragma once
// The processes the programs need to know of: their own, for the failure log and the temporary
// names, and whether another one still runs.

#include <cstdint>

namespace process {

// This process's id.
std::uint32_t id();

// Whether a process with this id runs now, under any user.
bool runs(std::uint32_t process);

}  // namespace process
