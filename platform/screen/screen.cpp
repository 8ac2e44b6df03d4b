#include "platform/screen/screen.h"

#include <cstring>

#include "doorkit/door.h"

namespace doorkit {

namespace {

bool on_screen(int left, int top, int right, int bottom)
{
    return left >= 1 && top >= 1 && right <= screen_columns && bottom <= screen_rows &&
           left <= right && top <= bottom;
}

void fill_row(screen_model& screen, int row, uint8_t attribute)
{
    for (int column = screen.left; column <= screen.right; ++column)
        screen.cells[row - 1][column - 1] = screen_cell{' ', attribute};
}

void scroll_window_up(screen_model& screen)
{
    const size_t width = sizeof(screen_cell) * static_cast<size_t>(screen.right - screen.left + 1);
    for (int row = screen.top; row < screen.bottom; ++row)
        std::memmove(
            &screen.cells[row - 1][screen.left - 1], &screen.cells[row][screen.left - 1], width);
    fill_row(screen, screen.bottom, screen.attribute);
}

void line_feed(screen_model& screen)
{
    if (screen.row < screen.bottom)
        ++screen.row;
    else
        scroll_window_up(screen);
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
    if (column < 1 || row < 1 || x > screen.right || y > screen.bottom)
        return;
    screen.column = static_cast<uint8_t>(x);
    screen.row = static_cast<uint8_t>(y);
}

void screen_clear_window(screen_model& screen)
{
    for (int row = screen.top; row <= screen.bottom; ++row)
        fill_row(screen, row, screen.attribute);
    screen.column = screen.left;
    screen.row = screen.top;
    ++screen.generation;
}

void screen_clear_to_eol(screen_model& screen)
{
    for (int column = screen.column; column <= screen.right; ++column)
        screen.cells[screen.row - 1][column - 1] = screen_cell{' ', screen.attribute};
    ++screen.generation;
}

void screen_put_char(screen_model& screen, uint8_t byte)
{
    switch (byte) {
    case 7: // bell
        ++screen.bells;
        return;
    case 8: // backspace
        if (screen.column > screen.left)
            --screen.column;
        return;
    case 10: // line feed
        line_feed(screen);
        break;
    case 13: // carriage return
        screen.column = screen.left;
        return;
    default:
        screen.cells[screen.row - 1][screen.column - 1] = screen_cell{byte, screen.attribute};
        // The cursor never rests past the right edge: writing the last column wraps at once.
        if (screen.column < screen.right) {
            ++screen.column;
        } else {
            screen.column = screen.left;
            line_feed(screen);
        }
        break;
    }
    ++screen.generation;
}

void screen_put_text(screen_model& screen, const char* text)
{
    for (; *text != '\0'; ++text)
        screen_put_char(screen, static_cast<uint8_t>(*text));
}

bool screen_save_rect(
    const screen_model& screen, int left, int top, int right, int bottom, uint8_t* buffer)
{
    if (!on_screen(left, top, right, bottom))
        return false;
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
