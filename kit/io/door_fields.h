// Answers and fields: one key out of a choice, and a line edited in place.
#pragma once
#include <cstdint>

// Waits for one of `keys`, blind to case, and returns it as `keys` spells it; 0 for no keys.
char door_get_answer(const char* keys);
// Edits `text` (a buffer of max_length + 1 bytes, its contents the default) in a field
// `width` columns wide that scrolls; only characters in `allowed` (any shown one when
// nullptr) are taken, each shown as `mask` when it is not 0. Returns 13 for Enter, or 27
// for Esc, which puts the default back.
uint8_t door_edit_str(char* text, int max_length, int width, const char* allowed, char mask);
