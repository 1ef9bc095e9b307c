// SPDX-License-Identifier: MIT
#include "door/displays.hpp"

#include "common/failure_log.hpp"
#include "common/output.hpp"
#include "platform/console.hpp"
#include "text/decimal.hpp"

namespace door {

DisplayEnd show_quote(const Logon& logon) {
    const Terminal& terminal = logon.terminal;
    if (logon.arguments.text || terminal.text_only || !console::output_shows_ansi())
        return show_text(logon);
    if (terminal.columns > 0 && terminal.columns < screen_columns) {
        // Every row of 80 columns would wrap at the caller's edge, and the fancy display's rows,
        // placed by number, would land on each other: the text screen fits, with its colours
        // lost. The log says so, for the sysop who wonders.
        failure_log::report({"the caller's terminal is ",
                             text::Decimal(terminal.columns).view(),
                             " columns wide, less than the screens' 80: the text screen instead"});
        return show_text(logon);
    }
    // A wider terminal would carry the rows that rely on the wrap after column 80 on past it.
    if (terminal.columns > screen_columns) output::end_rows_at(screen_columns);
    return logon.settings.fancy ? show_fancy(logon) : show_plain(logon);
}

}  // namespace door
