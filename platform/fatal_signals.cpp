// SPDX-License-Identifier: MIT
// The list of what the fatal signals undo, the same on every platform.

#include "platform/fatal_signals.hpp"

#include <atomic>

namespace fatal_signals {
namespace {

// Room for every module that registers a step, with some to spare.
constexpr int most_steps = 8;
// A slot is written before the count takes it in, so a handler only ever runs whole entries.
Undo steps[most_steps];
std::atomic<int> step_count{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the count");

}  // namespace

void undo_with(Undo step) {
    const int count = step_count.load(std::memory_order_acquire);
    for (int index = 0; index < count; ++index)
        if (steps[index] == step) return;
    if (count == most_steps) return;
    steps[count] = step;
    step_count.store(count + 1, std::memory_order_release);
}

void undo_all() {
    const int count = step_count.load(std::memory_order_acquire);
    for (int index = 0; index < count; ++index) steps[index]();
}

}  // namespace fatal_signals
