#pragma once
// Opening the files the programs read by name: VELMORA.INI, the caller file, the data files.

namespace files {

// What open_regular gives when path names something that is not a regular file.
inline constexpr int not_regular = -2;

// Opens path for reading: a descriptor, -1 when it cannot be opened, or not_regular. Only a
// regular file will do: a FIFO, a device (/dev/zero, /dev/stdin on a terminal), a socket or a
// directory is turned away at once instead of blocking in the open or feeding bytes for ever.
// The descriptor that comes back blocks on reads as usual.
int open_regular(const char* path);

}  // namespace files
