// The sysop's local text console: an 80 x 25 colour text screen and the BIOS keyboard.
// Rows and columns count from 1. The screen is always kept as a model (platform/screen);
// the platform may also draw it on a terminal.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

// What read text info returns, to be set back later.
struct console_text_info {
    uint8_t left, top, right, bottom; // the window, in screen coordinates
    uint8_t attribute;
    uint8_t column, row; // the cursor, relative to the window
};

constexpr size_t console_cell_bytes = 2; // character, then attribute

// Later output, clearing and cursor positions are confined to this rectangle;
// the cursor goes to its top left corner. A rectangle off the screen is ignored.
void console_set_window(int left, int top, int right, int bottom);
// Moves the cursor inside the current window; a place outside it is ignored.
void console_move_cursor(int column, int row);
void console_set_attribute(uint8_t attribute);
// Fills the window with blanks in the current attribute; cursor to its top left.
void console_clear_window();
// Blanks in the current attribute from the cursor to the window's right edge; the cursor stays.
void console_clear_eol();
// Writes at the cursor in the current attribute: 7 rings the bell, 8 moves left unless at
// the window's left edge, 10 moves down, 13 moves to the left edge, any other byte is shown.
// Output wraps at the window's right edge and scrolls the window at its bottom.
void console_put_char(uint8_t byte);
void console_put_text(const char* text);
// The same rules for `count` bytes, NUL among them; one change of the screen for the lot.
void console_put_bytes(const char* bytes, size_t count);
// Formats into a bounded buffer of the console's own, then puts the text.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
console_text_info console_read_text_info();
// Copy cells between the screen and `buffer` (console_cell_bytes per cell, row by row).
// Both return false, and copy nothing, for a rectangle that is not on the screen.
bool console_save_rect(int left, int top, int right, int bottom, uint8_t* buffer);
bool console_restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer);

// BIOS keyboard, from the platform: key words are scan code high, character low.
uint16_t console_key_waiting(); // the next key word without taking it, or 0 when none
uint16_t console_take_key();    // takes the next key word; 0 when none is waiting

// A text for the sysop alone: it never reaches the caller's line.
void console_sysop_text(const char* text);
// A note for the sysop log about the sysop's terminal (why no console is drawn there, or the
// terminal description drawn with in place of its own), each given once; false when none.
bool console_take_note(char* text, size_t size);

} // namespace doorkit
