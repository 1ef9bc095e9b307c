// SPDX-License-Identifier: MIT
#include "tests/support/door_directory.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

namespace support {

// A name nobody else has, as mkdtemp would make it, with the standard library alone so that the
// Windows build has it too: creation fails when the name is taken, and the next draw is tried.
// Only the owner may enter it.
DoorDirectory::DoorDirectory() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 draws(seed());
    std::uniform_int_distribution<std::size_t> letter(0, sizeof letters - 2);
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "velmora-test-";
        for (int count = 0; count < 6; ++count) name += letters[letter(draws)];
        const std::filesystem::path path = temporary / name;
        std::error_code error;
        if (!std::filesystem::create_directory(path, error)) {
            if (error) throw std::runtime_error("cannot make " + path.string() + ": " + error.message());
            continue;
        }
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        path_ = path.generic_string();
        return;
    }
    throw std::runtime_error("no free name for a temporary directory");
}

DoorDirectory::~DoorDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void DoorDirectory::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string DoorDirectory::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool DoorDirectory::exists(std::string_view name) const {
    return std::filesystem::exists(file(name));
}

std::string DoorDirectory::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

}  // namespace support
