// SPDX-License-Identifier: MIT
#pragma once
// The time and date panel: boxed at fixed rows for the fancy display, two framed lines in the
// text flow for the plain one.

#include <ctime>

#include "door/logon.hpp"

namespace door {

// HH:MM:SS and MM/DD/YY, each field two digits (the year keeps its last two).
struct ClockTexts {
    char time[9];
    char date[9];
};

ClockTexts clock_texts(const std::tm& local);

// Draws the panel in the layout that the fancy setting selects; the fancy one at the rows that
// follow from the quote's line feeds (logon.line_feeds).
void show_time_date(const Logon& logon);

}  // namespace door
