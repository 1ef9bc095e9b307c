// SPDX-License-Identifier: MIT
#pragma once
// The texts of the time and date panel. Each display draws the panel in its own layout, from
// these texts.

#include <ctime>

namespace door {

// HH:MM:SS and MM/DD/YY, each field two digits (the year keeps its last two).
struct ClockTexts {
    char time[9];
    char date[9];
};

ClockTexts clock_texts(const std::tm& local);

// The texts for now, from one reading of the local clock, so that they can't straddle midnight.
ClockTexts clock_texts_now();

}  // namespace door
