#pragma once
// The animated "[ hit a key ]" prompt that ends a display.

// Draws the prompt and cycles its frames until a key is waiting (or the caller is gone), then
// leaves its row empty with the attributes reset. The key is not read.
void wait_key_animated();
