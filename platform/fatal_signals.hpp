// SPDX-License-Identifier: MIT
#pragma once
// What the signals that end a program undo before they take effect, as one list: each module
// that has something to undo registers its own step where it first has it (the console its
// terminal mode and its farewell, the temporary files their removal), and nobody else knows of
// it. The handlers that run the list are written once per platform (fatal_signals_linux.cpp,
// fatal_signals_windows.cpp); the list itself is fatal_signals.cpp.

namespace fatal_signals {

// One step. It runs inside a signal handler on Linux and on a thread of its own on Windows, so
// it does only what is safe there: no allocation, no lock, no wait.
using Undo = void (*)();

// Adds step to the list, once however often it is given; steps run in the order they were
// first given. Call from the program's one thread, never from a handler.
void undo_with(Undo step);

// Runs every step of the list: the handlers' own work before the program ends.
void undo_all();

// The system's part: installs the handlers for SIGHUP, SIGINT, SIGQUIT and SIGTERM (on Windows,
// the console control events), which run undo_all and then end the program as the signal would
// (SIGINT and SIGQUIT with exit status 128 + the signal's number). A signal the program was
// started with ignored stays ignored, but for SIGHUP and SIGTERM when hang_up_anyway holds.
void take_over(bool hang_up_anyway);

}  // namespace fatal_signals
