// The 80 x 25 text screen model: cells of character and attribute, a window, a cursor and
// an attribute, with the console's output rules. Pure: no I/O, so both platforms share it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

struct screen_cell {
    uint8_t character;
    uint8_t attribute;
};

struct screen_model {
    screen_cell cells[screen_rows][screen_columns]; // [row - 1][column - 1]
    uint8_t left, top, right, bottom;               // the window, screen coordinates, inclusive
    uint8_t column, row;                            // the cursor, screen coordinates
    uint8_t attribute;                              // for output and clearing
    uint32_t bells;                                 // bells rung so far
    uint32_t generation;                            // bumped by every call that changes cells
};

// Power-on state: blanks in attribute 7, full-screen window, cursor top left.
void screen_reset(screen_model& screen);
void screen_set_window(screen_model& screen, int left, int top, int right, int bottom);
void screen_move_cursor(screen_model& screen, int column, int row); // relative to the window
void screen_clear_window(screen_model& screen);
// Blanks in the current attribute from the cursor to the window's right edge; the cursor stays.
void screen_clear_to_eol(screen_model& screen);
// The console's output rules, byte by byte; a run of shown bytes is written a row at a time.
void screen_put_bytes(screen_model& screen, const char* bytes, size_t count);
void screen_put_char(screen_model& screen, uint8_t byte);
void screen_put_text(screen_model& screen, const char* text);
// Copy cells between a rectangle of the screen and a buffer of 2 bytes per cell.
bool screen_save_rect(
    const screen_model& screen, int left, int top, int right, int bottom, uint8_t* buffer);
bool screen_restore_rect(
    screen_model& screen, int left, int top, int right, int bottom, const uint8_t* buffer);
// The characters of a row from `column` on, `count` of them, NUL-terminated into `text`,
// which must hold count + 1 bytes. For tests and tools.
void screen_row_text(const screen_model& screen, int row, int column, int count, char* text);

// The console's own screen, which the console operations draw into.
screen_model& console_screen();

} // namespace doorkit
