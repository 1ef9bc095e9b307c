// SPDX-License-Identifier: MIT
// The temporary names, the same on every platform: six base-62 letters that hold the owner's id
// in their low 22 bits and, above it, the draw and a check of the two.

#include "platform/temporary_files.hpp"

#include <cstring>

#include "text/ascii.hpp"

namespace temporary_files {
namespace {

constexpr std::string_view letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr unsigned owner_bits = 22;
constexpr std::uint32_t owner_limit = std::uint32_t{1} << owner_bits;
// 62^6 values hold 13,542 values above the owner's bits; each draw takes checks_per_draw.
constexpr std::uint64_t checks_per_draw = 6771;
static_assert(checks_per_draw * draws_per_owner * owner_limit <= 56'800'235'584u,
              "six base-62 letters hold every owner, draw and check");

// A well-mixed number below checks_per_draw for an owner and a draw.
std::uint64_t check_of(std::uint32_t owner, unsigned draw) {
    std::uint32_t mixed = owner * 2u + draw + 0x5bd1e995u;
    mixed ^= mixed >> 16;
    mixed *= 0x7feb352du;
    mixed ^= mixed >> 15;
    mixed *= 0x846ca68bu;
    mixed ^= mixed >> 16;
    return mixed % checks_per_draw;
}

// The value of a letter or digit.
std::uint64_t letter_value(char letter) { return letters.find(letter); }

}  // namespace

void make_name(char* into, std::string_view path, std::uint32_t owner, unsigned draw) {
    if (owner >= owner_limit) owner = 0;
    std::uint64_t value =
        owner + (std::uint64_t{draw} * checks_per_draw + check_of(owner, draw)) * owner_limit;
    std::memcpy(into, path.data(), path.size());
    char* at = into + path.size();
    *at++ = '.';
    for (std::size_t place = 0; place < name_letters; ++place, value /= letters.size())
        *at++ = letters[value % letters.size()];
    *at = '\0';
}

bool is_temporary_name(std::string_view name, std::string_view file) {
    if (name.size() != file.size() + 1 + name_letters || !name.starts_with(file) ||
        name[file.size()] != '.')
        return false;
    for (std::size_t at = file.size() + 1; at < name.size(); ++at)
        if (!text::is_alphanumeric(name[at])) return false;
    return true;
}

std::optional<std::uint32_t> owner_of(std::string_view name, std::string_view file) {
    if (!is_temporary_name(name, file)) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t place = name_letters; place-- > 0;)
        value = value * letters.size() + letter_value(name[file.size() + 1 + place]);
    const auto owner = static_cast<std::uint32_t>(value % owner_limit);
    const std::uint64_t above = value / owner_limit;
    const auto draw = static_cast<unsigned>(above / checks_per_draw);
    if (draw >= draws_per_owner || above % checks_per_draw != check_of(owner, draw))
        return std::nullopt;
    return owner;
}

}  // namespace temporary_files
