// A caller's terminal for tests, on libvterm: what the door sent, as the caller would see it.
#include "tests/caller_terminal.h"

#include <vterm.h>

#include <cstdio>

namespace {

// ANSI colour index (red 1, green 2, ...) to the PC colour number (blue 1, green 2, ...).
constexpr uint8_t pc_from_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The same numbers as the table above, because swapping 1 with 4 and 3 with 6 undoes itself: PC
// red 4 gives ANSI 1, and ANSI 1 gives 4 again.
constexpr int ansi_from_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

} // namespace

caller_terminal::caller_terminal(mode terminal_mode, int rows, int columns, bool utf8)
    : mode_(terminal_mode), vt_(vterm_new(rows, columns)), screen_(vterm_obtain_screen(vt_))
{
    // The reset picks the default character sets by this setting, so the setting has to come
    // first.
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_screen_reset(screen_, 1);
}

// Freeing the terminal frees its screen too, so screen_ must not be freed on its own.
caller_terminal::~caller_terminal() { vterm_free(vt_); }

// Goes straight to libvterm, past the AVATAR and form feed handling, so feed can send the
// sequences it makes without reading them again.
void caller_terminal::write(const std::string& bytes)
{
    if (!bytes.empty())
        vterm_input_write(vt_, bytes.data(), bytes.size());
}

void caller_terminal::set_attribute(uint8_t attribute)
{
    // Built in a fixed buffer: GCC 12's optimiser sees a false overlap in std::string's appends.
    char sgr[24];
    // The leading 0 drops bold and blink left from the last attribute. 1Eh gives ESC [0;1;33;44m:
    // 6 becomes ANSI 3, the background 1 becomes 4, and bit 3 is bold. The longest result is 14
    // characters, well inside the buffer.
    const int length = std::snprintf(sgr,
                                     sizeof sgr,
                                     "\x1b[0%s%s;%d;%dm",
                                     (attribute & 0x08) ? ";1" : "",
                                     (attribute & 0x80) ? ";5" : "",
                                     30 + ansi_from_pc[attribute & 7],
                                     40 + ansi_from_pc[(attribute >> 4) & 7]);
    write(std::string(sgr, static_cast<size_t>(length)));
}

void caller_terminal::feed(const std::string& bytes)
{
    // Plain bytes gather here and must be written before any translated code, or text and cursor
    // moves would change places.
    std::string text;
    for (char c : bytes) {
        // The state is a member, so a code cut between two calls goes on in the next. Bytes inside
        // a code never reach the form feed test below: 0Ch may be a count or a column.
        if (mode_ == mode::avatar && avatar_state_ > 0) {
            // AVATAR's codes, translated to the ANSI ones libvterm takes.
            const auto byte = static_cast<uint8_t>(c);
            switch (avatar_state_) {
            case 1: // after ^V
                // Back to plain text unless the command takes operands; a command not known here
                // is dropped with its ^V.
                avatar_state_ = 0;
                if (byte == 0x01)
                    avatar_state_ = 2;
                else if (byte == 0x08)
                    avatar_state_ = 3;
                else if (byte >= 0x03 && byte <= 0x06)
                    write(std::string("\x1b[") + "ABDC"[byte - 0x03]);
                else if (byte == 0x07)
                    write("\x1b[K");
                break;
            case 2: // ^V ^A: the attribute
                set_attribute(byte);
                avatar_state_ = 0;
                break;
            case 3: // ^V ^H: the row, then the column
                avatar_held_ = byte;
                avatar_state_ = 4;
                break;
            case 4:
                write("\x1b[" + std::to_string(avatar_held_) + ";" + std::to_string(byte) + "H");
                avatar_state_ = 0;
                break;
            case 5: // ^Y: the character, then the count
                avatar_held_ = byte;
                avatar_state_ = 6;
                break;
            default:
                // ^Y, a dash and 3 write three dashes; a count of 0 makes an empty string, which
                // write skips.
                write(std::string(byte, static_cast<char>(avatar_held_)));
                avatar_state_ = 0;
                break;
            }
            continue;
        }
        if (mode_ == mode::avatar && (c == 0x16 || c == 0x19)) {
            write(text);
            text.clear();
            avatar_state_ = c == 0x16 ? 1 : 5;
        } else if (c == 0x0C && mode_ != mode::xterm) {
            write(text);
            text.clear();
            // The colour goes first, so that the erase fills the screen with its black background
            // and not the last one used.
            if (mode_ == mode::avatar)
                set_attribute(0x03);
            // The erase leaves the cursor where it was, hence the home after it.
            write("\x1b[2J\x1b[H");
        } else {
            text += c;
        }
    }
    write(text);
}

std::string caller_terminal::row_text(int row) const
{
    int rows = 0, columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    std::string text;
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        text += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
    }
    // On a blank row the search gives npos, and npos + 1 is 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

char32_t caller_terminal::glyph(int row, int column) const
{
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

uint8_t caller_terminal::attribute(int row, int column) const
{
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    // The reverse of set_attribute: ANSI 3 on 4 with bold reads back as 1Eh. A cell in the default
    // colours reads as 07h.
    const uint8_t fg =
        VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : pc_from_ansi[cell.fg.indexed.idx & 7];
    const uint8_t bg =
        VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : pc_from_ansi[cell.bg.indexed.idx & 7];
    return static_cast<uint8_t>((cell.attrs.blink ? 0x80 : 0) | bg << 4 |
                                (cell.attrs.bold ? 0x08 : 0) | fg);
}

int caller_terminal::cursor_row() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int caller_terminal::cursor_column() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}
