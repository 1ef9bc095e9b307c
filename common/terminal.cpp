// SPDX-License-Identifier: MIT
#include "common/terminal.hpp"

#include "common/output.hpp"
#include "text/decimal.hpp"

namespace terminal {

void goto_xy(std::int16_t column, std::int16_t row) {
    output::print({"\e[", text::Decimal(row), ";", text::Decimal(column), "H"});
}

void reset_attributes() { output::print("\e[0m"); }

void clear_screen() { output::print("\e[40m\e[2J"); }

void home_cursor() { output::print("\e[H"); }

void clear_to_eol() { output::print("\e[K"); }

}  // namespace terminal
