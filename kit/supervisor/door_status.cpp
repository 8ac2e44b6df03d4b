// The sysop's status line on the local screen's last two rows, and its help page.
#include "kit/supervisor/door_status.h"

#include "doorkit/door.h"
#include "kit/session/door_session.h"
#include "platform/console.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr uint8_t status_attribute = door_colour::on(door_colour::black, door_colour::light_grey);
constexpr uint8_t alert_attribute = door_colour::blinking(status_attribute);
constexpr int name_row = 24;
constexpr int mode_row = 25;
constexpr int status_width = 80; // the screen's columns; the help line is cut to them

const char fixed_name_row[] =
    "                                                                     [Line: 1]  ";
const char fixed_mode_row[] =
    "Security:        Time:                                               [F9]=Help ";
// The last cell of the screen: written through the console it would scroll the screen.
const uint8_t corner_cell[console_cell_bytes] = {' ', status_attribute};

door_session_record& s = door_session;

void begin_drawing()
{
    door_save_window();
    console_set_attribute(status_attribute);
    console_set_window(1, 1, 80, 25);
}

void put_at(int column, int row, const char* text)
{
    console_move_cursor(column, row);
    console_put_text(text);
}

void put_alert_at(int column, int row, const char* text)
{
    console_set_attribute(alert_attribute);
    put_at(column, row, text);
}

} // namespace

void door_save_window() { kit.saved_window = console_read_text_info(); }

void door_restore_window()
{
    console_set_window(kit.saved_window.left,
                       kit.saved_window.top,
                       kit.saved_window.right,
                       kit.saved_window.bottom);
    console_set_attribute(kit.saved_window.attribute);
    console_move_cursor(kit.saved_window.column, kit.saved_window.row);
}

} // namespace doorkit

void door_status_line()
{
    if (!s.status_line)
        return;
    begin_drawing();
    put_at(1, name_row, fixed_name_row);
    console_move_cursor(1, name_row);
    console_printf("%s of %s at %u baud", s.user_name, s.location, unsigned{s.baud_rate});
    put_at(1, mode_row, fixed_mode_row);
    console_restore_rect(80, mode_row, 80, mode_row, corner_cell);
    console_move_cursor(11, mode_row);
    console_printf("%u", unsigned{s.security_level});
    console_move_cursor(24, mode_row);
    console_printf("%d mins", int{s.status_minutes});
    if (s.ansi)
        put_at(40, mode_row, "[ANSI]");
    if (s.avatar)
        put_at(47, mode_row, "[AVT]");
    if (s.sn_flag)
        put_at(35, mode_row, "[SN]");
    if (s.wants_chat)
        put_alert_at(57, mode_row, "[Want-Chat]");
    if (!s.remote_keyboard)
        put_alert_at(58, name_row, "[Keyboard]");
    door_restore_window();
}

namespace doorkit {

void door_status_refresh()
{
    if (!s.status_line)
        return;
    begin_drawing();
    console_move_cursor(24, mode_row);
    console_printf("%d mins   ", int{s.status_minutes});
    // The three flags follow one another: each text ends where the next field begins.
    put_at(35, mode_row, s.sn_flag ? "[SN] " : "     ");
    console_put_text(s.ansi ? "[ANSI] " : "       ");
    console_put_text(s.avatar ? "[AVT] " : "      ");
    if (s.remote_keyboard)
        put_at(58, name_row, "          ");
    else
        put_alert_at(58, name_row, "[Keyboard]");
    // The blanks go in whichever attribute is current; a blank looks the same in both.
    if (s.wants_chat)
        put_alert_at(57, mode_row, "[Want-Chat]");
    else
        put_at(57, mode_row, "           ");
    door_restore_window();
}

void door_status_minutes()
{
    begin_drawing();
    console_move_cursor(24, mode_row);
    console_printf("%d mins   ", int{s.status_minutes});
    door_restore_window();
}

void door_status_help()
{
    begin_drawing();
    console_move_cursor(1, name_row);
    // A help line the door made longer than the row must not run into row 25 and scroll.
    for (int i = 0; i < status_width && s.text_help_line[i] != '\0'; ++i)
        console_put_char(static_cast<uint8_t>(s.text_help_line[i]));
    door_restore_window();
}

} // namespace doorkit
