// The local screen's cells: writing, scrolling, windows and clears, shared by both platforms.
#include "platform/screen/screen.h"

#include <cstring>

#include "doorkit/door.h"

namespace doorkit {

namespace {

// Coordinates count from 1 and both corners belong to the rectangle, so a single cell passes. A
// reversed or partly outside rectangle fails as a whole; nothing is clipped.
bool on_screen(int left, int top, int right, int bottom)
{
    return left >= 1 && top >= 1 && right <= screen_columns && bottom <= screen_rows &&
           left <= right && top <= bottom;
}

// `row` is a screen row, not one counted from the window's top; only the columns between the
// window's edges are blanked.
void fill_row(screen_model& screen, int row, uint8_t attribute)
{
    for (int column = screen.left; column <= screen.right; ++column)
        screen.cells[row - 1][column - 1] = screen_cell{' ', attribute};
}

void scroll_window_up(screen_model& screen)
{
    const size_t width = sizeof(screen_cell) * static_cast<size_t>(screen.right - screen.left + 1);
    // Goes from top to bottom so that each row is copied up before it is overwritten. A window one
    // row high skips the loop and is just blanked.
    for (int row = screen.top; row < screen.bottom; ++row)
        std::memmove(
            &screen.cells[row - 1][screen.left - 1], &screen.cells[row][screen.left - 1], width);
    fill_row(screen, screen.bottom, screen.attribute);
}

// True when it scrolled, and so changed cells.
bool line_feed(screen_model& screen)
{
    if (screen.row < screen.bottom) {
        ++screen.row;
        return false;
    }
    scroll_window_up(screen);
    return true;
}

bool is_shown(uint8_t byte)
{
    // Bell, backspace, line feed and carriage return act on the screen; every other byte, 0 and
    // tab (9) included, goes into a cell as a character.
    return byte > 13 || (byte != 7 && byte != 8 && byte != 10 && byte != 13);
}

} // namespace

void screen_reset(screen_model& screen)
{
    screen = screen_model{};
    screen.left = 1;
    screen.top = 1;
    screen.right = screen_columns;
    screen.bottom = screen_rows;
    screen.column = 1;
    screen.row = 1;
    screen.attribute = door_colour::light_grey;
    for (auto& row : screen.cells)
        for (auto& cell : row)
            cell = screen_cell{' ', door_colour::light_grey};
}

void screen_set_window(screen_model& screen, int left, int top, int right, int bottom)
{
    // A window that does not fit leaves the old one and its cursor as they were. One that fits
    // takes the cursor to its top left corner, so the cursor cannot be left outside it.
    if (!on_screen(left, top, right, bottom))
        return;
    screen.left = static_cast<uint8_t>(left);
    screen.top = static_cast<uint8_t>(top);
    screen.right = static_cast<uint8_t>(right);
    screen.bottom = static_cast<uint8_t>(bottom);
    screen.column = screen.left;
    screen.row = screen.top;
}

void screen_move_cursor(screen_model& screen, int column, int row)
{
    const int x = screen.left + column - 1;
    const int y = screen.top + row - 1;
    // Column and row are tested themselves because the sums can hide a bad value: with left at 10,
    // column 0 gives x = 9, which is on the screen but outside the window.
    if (column < 1 || row < 1 || x > screen.right || y > screen.bottom)
        return;
    screen.column = static_cast<uint8_t>(x);
    screen.row = static_cast<uint8_t>(y);
}

void screen_clear_window(screen_model& screen)
{
    // One row filled, then copied: a listing clears the screen for every page.
    fill_row(screen, screen.top, screen.attribute);
    const size_t width = sizeof(screen_cell) * static_cast<size_t>(screen.right - screen.left + 1);
    for (int row = screen.top + 1; row <= screen.bottom; ++row)
        std::memcpy(&screen.cells[row - 1][screen.left - 1],
                    &screen.cells[screen.top - 1][screen.left - 1],
                    width);
    screen.column = screen.left;
    screen.row = screen.top;
    ++screen.generation;
}

void screen_clear_to_eol(screen_model& screen)
{
    // Starts with the cell under the cursor and leaves the cursor where it is.
    for (int column = screen.column; column <= screen.right; ++column)
        screen.cells[screen.row - 1][column - 1] = screen_cell{' ', screen.attribute};
    ++screen.generation;
}

void screen_put_bytes(screen_model& screen, const char* bytes, size_t count)
{
    bool changed = false;
    size_t i = 0;
    while (i < count) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (!is_shown(byte)) {
            ++i;
            // Bell, backspace and carriage return change no cell, so they leave `changed` alone;
            // the bell count and the cursor's position show them. Backspace erases nothing and
            // stops at the window's left edge.
            if (byte == 7)
                ++screen.bells;
            else if (byte == 8 && screen.column > screen.left)
                --screen.column;
            else if (byte == 10)
                changed |= line_feed(screen);
            else if (byte == 13)
                screen.column = screen.left;
            continue;
        }
        // The run of shown bytes that fits before the right edge goes in at once.
        const size_t room = static_cast<size_t>(screen.right - screen.column + 1);
        screen_cell* cell = &screen.cells[screen.row - 1][screen.column - 1];
        // `room` is at least 1 because the cursor stays inside the window, and the byte at `i` is
        // known to be shown, so each run takes at least one byte and the loop ends.
        size_t run = 0;
        for (; run < room && i + run < count; ++run) {
            const auto shown = static_cast<uint8_t>(bytes[i + run]);
            if (!is_shown(shown))
                break;
            cell[run] = screen_cell{shown, screen.attribute};
        }
        i += run;
        changed = true;
        // The cursor never rests past the right edge: writing the last column wraps at once.
        if (run < room) {
            screen.column = static_cast<uint8_t>(screen.column + run);
        } else {
            // With the right edge at 80 and the cursor in column 79, "abc" puts "ab" in a first
            // run, wraps here, and puts "c" at the left edge of the next row. Whether the line
            // feed scrolled does not matter, as `changed` is already set.
            screen.column = screen.left;
            line_feed(screen);
        }
    }
    if (changed)
        ++screen.generation;
}

void screen_put_char(screen_model& screen, uint8_t byte)
{
    const auto character = static_cast<char>(byte);
    screen_put_bytes(screen, &character, 1);
}

void screen_put_text(screen_model& screen, const char* text)
{
    screen_put_bytes(screen, text, std::strlen(text));
}

bool screen_save_rect(
    const screen_model& screen, int left, int top, int right, int bottom, uint8_t* buffer)
{
    if (!on_screen(left, top, right, bottom))
        return false;
    // Row by row, two bytes a cell, character then attribute: 10 columns by 3 rows fill 60 bytes,
    // which the caller must provide. screen_restore_rect reads the same order. Both take screen
    // coordinates and ignore the window.
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            const screen_cell& cell = screen.cells[row - 1][column - 1];
            *buffer++ = cell.character;
            *buffer++ = cell.attribute;
        }
    return true;
}

bool screen_restore_rect(
    screen_model& screen, int left, int top, int right, int bottom, const uint8_t* buffer)
{
    if (!on_screen(left, top, right, bottom))
        return false;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            screen.cells[row - 1][column - 1] = screen_cell{buffer[0], buffer[1]};
            buffer += 2;
        }
    ++screen.generation;
    return true;
}

void screen_row_text(const screen_model& screen, int row, int column, int count, char* text)
{
    // `text` needs room for `count` characters and the NUL. The text stops at the screen's edge
    // without padding: column 78 with a count of 10 gives three characters. A row off the screen
    // gives an empty text.
    int n = 0;
    if (row >= 1 && row <= screen_rows)
        for (; n < count && column + n <= screen_columns; ++n)
            text[n] = static_cast<char>(screen.cells[row - 1][column - 1 + n].character);
    text[n] = '\0';
}

namespace {

screen_model power_on()
{
    screen_model initial;
    screen_reset(initial);
    return initial;
}

// Made at program start, so that the many calls that draw need no guard.
screen_model the_console = power_on();

} // namespace

screen_model& console_screen() { return the_console; }

} // namespace doorkit
