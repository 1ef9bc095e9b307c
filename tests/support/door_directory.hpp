// SPDX-License-Identifier: MIT
#pragma once
// A temporary door directory: a fresh folder for VELMORA.INI, data files and a caller file,
// removed with everything in it when the test ends.

#include <string>
#include <string_view>

namespace support {

class DoorDirectory {
public:
    DoorDirectory();
    ~DoorDirectory();
    DoorDirectory(const DoorDirectory&) = delete;
    DoorDirectory& operator=(const DoorDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    // The names in the folder, sorted.
    std::string listing() const;

private:
    std::string path_;
};

}  // namespace support
