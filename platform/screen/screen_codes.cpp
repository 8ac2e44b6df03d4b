// Interprets the ANSI and AVATAR codes the door sends, so the local screen mirrors what the
// caller sees.
#include "platform/screen/screen_codes.h"

#include "doorkit/door.h"

namespace doorkit {

namespace {

enum : uint8_t {
    outside,
    after_esc,     // ESC seen: [ begins a sequence
    in_sequence,   // ESC [ and numbers
    after_ctrl_v,  // ^V: the command byte comes
    avatar_colour, // ^V ^A: the attribute comes
    avatar_row,    // ^V ^H: the row comes, then the column
    avatar_column,
    repeat_char, // ^Y: the character comes, then the count
    repeat_count,
};

constexpr uint8_t esc = 0x1B, ctrl_v = 0x16, ctrl_y = 0x19, form_feed = 0x0C;
constexpr uint8_t avatar_clear_colour = 0x03; // an AVATAR terminal's colour after a form feed

// ANSI colour index (red 1, green 2, ...) to the PC colour number (blue 1, green 2, ...).
constexpr uint8_t pc_from_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int window_rows(const screen_model& s) { return s.bottom - s.top + 1; }
int window_columns(const screen_model& s) { return s.right - s.left + 1; }
int cursor_row(const screen_model& s) { return s.row - s.top + 1; }
int cursor_column(const screen_model& s) { return s.column - s.left + 1; }

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Terminals keep the cursor inside the screen whatever a code asks for.
void go_to(screen_model& s, screen_codes& c, int row, int column)
{
    screen_move_cursor(s, clamp(column, 1, window_columns(s)), clamp(row, 1, window_rows(s)));
    c.wrap_pending = false;
}

void put_shown(screen_model& s, screen_codes& c, uint8_t byte)
{
    // A terminal writes the last column and waits; only the next character begins a new row.
    if (c.wrap_pending) {
        screen_put_char(s, '\r');
        screen_put_char(s, '\n');
        c.wrap_pending = false;
    }
    if (s.column == s.right) {
        s.cells[s.row - 1][s.column - 1] = screen_cell{byte, s.attribute};
        ++s.generation;
        c.wrap_pending = true;
        return;
    }
    screen_put_char(s, byte);
}

bool put_plain(screen_model& s, screen_codes& c, uint8_t byte)
{
    switch (byte) {
    case 7: // BEL
        screen_put_char(s, byte);
        return false;
    case 8:  // BS, backspace
    case 10: // LF, line feed
    case 13: // CR, carriage return
        c.wrap_pending = false;
        screen_put_char(s, byte);
        return false;
    case form_feed: // FF, clear screen (AVATAR ^L also resets the colour)
        if (c.avatar)
            s.attribute = avatar_clear_colour;
        screen_clear_window(s);
        c.wrap_pending = false;
        return false;
    default:
        put_shown(s, c, byte);
        return true;
    }
}

uint8_t sgr(uint8_t attribute, int number)
{
    const auto a = static_cast<int>(attribute);
    int result = a;
    if (number == 0)
        result = door_colour::light_grey;
    else if (number == 1)
        result = a | door_colour::bright;
    else if (number == 5)
        result = a | door_colour::blink;
    else if (number == 22)
        result = a & ~door_colour::bright;
    else if (number == 25)
        result = a & ~door_colour::blink;
    else if (number >= 30 && number <= 37)
        result = (a & ~door_colour::foreground_bits) | pc_from_ansi[number - 30];
    else if (number == 39)
        result = (a & ~door_colour::foreground_bits) | door_colour::light_grey;
    else if (number >= 40 && number <= 47)
        result = (a & ~door_colour::background_bits) | pc_from_ansi[number - 40] << 4;
    else if (number == 49)
        result = a & ~door_colour::background_bits;
    return static_cast<uint8_t>(result);
}

// Blanks from `from` to `to` (columns of the cursor's row, relative to the window).
void blank_row_part(screen_model& s, int row, int from, int to)
{
    for (int column = from; column <= to; ++column)
        s.cells[s.top + row - 2][s.left + column - 2] = screen_cell{' ', s.attribute};
    ++s.generation;
}

void erase_display(screen_model& s, screen_codes& c, int how)
{
    const int rows = window_rows(s), columns = window_columns(s);
    const int row = cursor_row(s), column = cursor_column(s);
    if (how == 2) {
        // ANSI.SYS, which BBS terminals follow, homes the cursor as well.
        screen_clear_window(s);
        c.wrap_pending = false;
        return;
    }
    if (how == 0) {
        blank_row_part(s, row, column, columns);
        for (int r = row + 1; r <= rows; ++r)
            blank_row_part(s, r, 1, columns);
    } else if (how == 1) {
        for (int r = 1; r < row; ++r)
            blank_row_part(s, r, 1, columns);
        blank_row_part(s, row, 1, column);
    }
}

void erase_line(screen_model& s, int how)
{
    const int row = cursor_row(s), column = cursor_column(s), columns = window_columns(s);
    if (how == 0)
        blank_row_part(s, row, column, columns);
    else if (how == 1)
        blank_row_part(s, row, 1, column);
    else if (how == 2)
        blank_row_part(s, row, 1, columns);
}

void end_sequence(screen_model& s, screen_codes& c, uint8_t final_byte)
{
    const int first = c.count > 0 ? c.numbers[0] : 0;
    const int n = first == 0 ? 1 : first; // a missing or zero count means one
    const int row = cursor_row(s), column = cursor_column(s);
    switch (final_byte) {
    case 'A': // CUU, cursor up
        go_to(s, c, row - n, column);
        break;
    case 'B': // CUD, cursor down
        go_to(s, c, row + n, column);
        break;
    case 'C': // CUF, cursor forward
        go_to(s, c, row, column + n);
        break;
    case 'D': // CUB, cursor back
        go_to(s, c, row, column - n);
        break;
    case 'H':   // CUP, cursor position
    case 'f': { // HVP, the same
        const int second = c.count > 1 ? c.numbers[1] : 0;
        go_to(s, c, first == 0 ? 1 : first, second == 0 ? 1 : second);
        break;
    }
    case 'J': // ED, erase in display
        erase_display(s, c, first);
        break;
    case 'K': // EL, erase in line
        erase_line(s, first);
        break;
    case 'm': // SGR, select graphic rendition
        if (c.count == 0)
            s.attribute = sgr(s.attribute, 0);
        for (int i = 0; i < c.count; ++i)
            s.attribute = sgr(s.attribute, c.numbers[i]);
        break;
    case 's': // SCP, save cursor position
        c.saved_column = static_cast<uint8_t>(column);
        c.saved_row = static_cast<uint8_t>(row);
        break;
    case 'u': // RCP, restore cursor position
        go_to(s, c, c.saved_row, c.saved_column);
        break;
    default:
        break; // a code the screen has no use for
    }
}

void sequence_byte(screen_model& s, screen_codes& c, uint8_t byte)
{
    if (byte >= '0' && byte <= '9') {
        if (c.count == 0)
            c.count = 1;
        if (c.count <= screen_code_numbers) {
            uint16_t& number = c.numbers[c.count - 1];
            const int grown = number * 10 + (byte - '0');
            number =
                static_cast<uint16_t>(grown > screen_code_largest ? screen_code_largest : grown);
        }
        return;
    }
    if (byte == ';') {
        if (c.count == 0)
            c.count = 1; // an empty first number
        if (c.count < screen_code_numbers)
            c.numbers[c.count] = 0;
        if (c.count <= screen_code_numbers)
            ++c.count;
        return;
    }
    if (byte >= 0x20 && byte <= 0x3F)
        return; // private markers and intermediates: the sequence goes on
    if (c.count > screen_code_numbers)
        c.count = screen_code_numbers;
    c.state = outside;
    if (byte >= 0x40 && byte <= 0x7E)
        end_sequence(s, c, byte);
    // Any other byte breaks the sequence off, as terminals do.
}

void avatar_command(screen_model& s, screen_codes& c, uint8_t command)
{
    const int row = cursor_row(s), column = cursor_column(s);
    c.state = outside;
    switch (command) {
    case 0x01: // ^V ^A: set attribute
        c.state = avatar_colour;
        break;
    case 0x02: // ^V ^B: blink on
        s.attribute = static_cast<uint8_t>(s.attribute | door_colour::blink);
        break;
    case 0x03: // ^V ^C: cursor up
        go_to(s, c, row - 1, column);
        break;
    case 0x04: // ^V ^D: cursor down
        go_to(s, c, row + 1, column);
        break;
    case 0x05: // ^V ^E: cursor left
        go_to(s, c, row, column - 1);
        break;
    case 0x06: // ^V ^F: cursor right
        go_to(s, c, row, column + 1);
        break;
    case 0x07: // ^V ^G: clear to end of line
        erase_line(s, 0);
        break;
    case 0x08: // ^V ^H: set cursor position, row then column
        c.state = avatar_row;
        break;
    default:
        break; // another AVATAR level's command: nothing here
    }
}

} // namespace

void screen_codes_begin(screen_codes& codes, bool ansi, bool avatar)
{
    codes = screen_codes{};
    codes.ansi = ansi;
    codes.avatar = avatar;
    codes.saved_column = 1;
    codes.saved_row = 1;
}

bool screen_codes_put(screen_model& s, screen_codes& c, uint8_t byte)
{
    switch (c.state) {
    case after_esc:
        if (byte == '[') {
            c.state = in_sequence;
            c.count = 0;
            c.numbers[0] = 0;
            return false;
        }
        c.state = outside; // a lone ESC; what follows it is text
        break;
    case in_sequence:
        sequence_byte(s, c, byte);
        return false;
    case after_ctrl_v:
        avatar_command(s, c, byte);
        return false;
    case avatar_colour:
        s.attribute = byte;
        c.state = outside;
        return false;
    case avatar_row:
        c.held[0] = byte;
        c.state = avatar_column;
        return false;
    case avatar_column:
        go_to(s, c, c.held[0], byte);
        c.state = outside;
        return false;
    case repeat_char: // ^Y: repeat character, the character then the count
        c.held[0] = byte;
        c.state = repeat_count;
        return false;
    case repeat_count:
        c.state = outside;
        for (int i = 0; i < byte; ++i)
            put_plain(s, c, c.held[0]);
        return false;
    default:
        break;
    }
    if (c.ansi && byte == esc) { // ESC, an ANSI sequence may begin
        c.state = after_esc;
        return false;
    }
    if (c.avatar && byte == ctrl_v) { // ^V, an AVATAR command comes
        c.state = after_ctrl_v;
        return false;
    }
    if (c.avatar && byte == ctrl_y) { // ^Y, AVATAR repeat character
        c.state = repeat_char;
        return false;
    }
    return put_plain(s, c, byte);
}

} // namespace doorkit
