// The caller's screen beyond plain text: the cursor, clearing a line, runs of one character,
// screens from files and text with colour codes; each as the caller's terminal takes it and
// shown the same on the local screen.
#pragma once
#include <cstdint>

enum door_direction : uint8_t { door_up, door_down, door_left, door_right };

// Puts the cursor at `row`, `column` (from 1); ANSI and AVATAR callers only.
void door_set_cursor(int row, int column);
// Blanks the rest of the cursor's row in the current colour; ANSI and AVATAR callers only.
void door_clear_eol();
// Moves the cursor `count` places up, down, left or right; ANSI and AVATAR callers only.
void door_cursor_move(door_direction direction, int count);
// Sends `character` `count` times; to an AVATAR caller as one repeat code per 255.
void door_repeat(char character, int count);
// Sends the screen `name`.avt, .ans or .asc, as the caller's terminal takes them, up to a
// Ctrl-Z; with `key_stops`, a key from either side ends it early and stays to be read. False,
// and nothing sent, when there is no such file.
bool door_send_file(const char* name, bool key_stops = false);
// Sends `text` with pipe codes: |00 to |15 a foreground colour, |16 to |23 a background one.
void door_print_coded(const char* text);
