#pragma once
// The animated "[ hit a key ]" prompt that ends a display.

// How long each frame stays up while no key comes. The highlight moves at the pace the
// original modem lines gave it, without pinning a core or flooding the caller with frames.
inline constexpr int frame_pause_ms = 100;

// Draws the prompt and cycles its frames until a key is waiting (or the caller is gone), then
// leaves its row empty with the attributes reset. The key is not read.
void wait_key_animated();
