// The console's screen operations, on the screen model. The keyboard and the sysop's texts
// come from the platform.
#include <cstdarg>
#include <cstdio>

#include "platform/console.h"
#include "platform/screen/screen.h"

namespace doorkit {

namespace {

constexpr size_t console_format_size = 256; // longest formatted console text, NUL included
// Shared by every console_printf call: each one overwrites the text of the one before, so nothing
// may keep a pointer into it and two calls must not run at once.
char console_format_buffer[console_format_size];

} // namespace

void console_set_window(int left, int top, int right, int bottom)
{
    screen_set_window(console_screen(), left, top, right, bottom);
}

void console_move_cursor(int column, int row) { screen_move_cursor(console_screen(), column, row); }

// Only later writes, clears and scrolls use the new attribute. Cells already on the screen keep
// theirs, so the generation is not raised.
void console_set_attribute(uint8_t attribute) { console_screen().attribute = attribute; }

void console_clear_window() { screen_clear_window(console_screen()); }

void console_clear_eol() { screen_clear_to_eol(console_screen()); }

void console_put_char(uint8_t byte) { screen_put_char(console_screen(), byte); }

void console_put_text(const char* text) { screen_put_text(console_screen(), text); }

void console_put_bytes(const char* bytes, size_t count)
{
    screen_put_bytes(console_screen(), bytes, count);
}

void console_printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 255 characters is cut off here, since one byte of the buffer goes to the NUL.
    vsnprintf(console_format_buffer, sizeof console_format_buffer, format, arguments);
    va_end(arguments);
    console_put_text(console_format_buffer);
}

console_text_info console_read_text_info()
{
    // The model holds the cursor in screen coordinates, while the answer counts from the window's
    // corner, as console_move_cursor takes it: with left at 10 and the cursor in screen column 12,
    // the column told is 3.
    const screen_model& screen = console_screen();
    return console_text_info{
        screen.left,
        screen.top,
        screen.right,
        screen.bottom,
        screen.attribute,
        static_cast<uint8_t>(screen.column - screen.left + 1),
        static_cast<uint8_t>(screen.row - screen.top + 1),
    };
}

bool console_save_rect(int left, int top, int right, int bottom, uint8_t* buffer)
{
    return screen_save_rect(console_screen(), left, top, right, bottom, buffer);
}

bool console_restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer)
{
    return screen_restore_rect(console_screen(), left, top, right, bottom, buffer);
}

} // namespace doorkit
