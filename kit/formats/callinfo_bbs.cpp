// CALLINFO.BBS: ten values from the first 31 lines, as Wildcat! writes them; never written
// back, so the BBS finds it as it left it.
#include <iterator>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"
#include "kit/session/info_file.h"
#include "platform/dos.h"

namespace {

constexpr door_session_record& s = door_session;

// A capital M, as in MONO, is no ANSI; COLOR, a small m or anything else is ANSI.
void take_colour(const info_row&) { s.ansi = info_line[0] != 'M'; }

constexpr info_row rows[] = {
    {1, s.user_name, sizeof s.user_name, info_take_name, nullptr},
    {2, nullptr, 0, info_ignore, nullptr},
    {3, s.location, sizeof s.location, info_take_name, nullptr},
    {4, &s.security_level, 0, info_take_number, nullptr},
    {5, &s.time_left, 0, info_take_number, nullptr},
    {6, &s.ansi, 0, take_colour, nullptr},
    {7, s.password, sizeof s.password, info_take_text, nullptr},
    {8, nullptr, 0, info_ignore, nullptr},
    {9, nullptr, 0, info_ignore, nullptr},
    {10, nullptr, 0, info_ignore, nullptr},
    {11, nullptr, 0, info_ignore, nullptr},
    {12, nullptr, 0, info_ignore, nullptr},
    {13, nullptr, 0, info_ignore, nullptr},
    {14, nullptr, 0, info_ignore, nullptr},
    {15, nullptr, 0, info_ignore, nullptr},
    {16, nullptr, 0, info_ignore, nullptr},
    {17, s.home_phone, sizeof s.home_phone, info_take_name, nullptr},
    {18, nullptr, 0, info_ignore, nullptr},
    {19, nullptr, 0, info_ignore, nullptr},
    {20, nullptr, 0, info_ignore, nullptr},
    {21, nullptr, 0, info_ignore, nullptr},
    {22, nullptr, 0, info_ignore, nullptr},
    {23, &s.screen_length, 0, info_take_number, nullptr},
    {24, nullptr, 0, info_ignore, nullptr},
    {25, nullptr, 0, info_ignore, nullptr},
    {26, nullptr, 0, info_ignore, nullptr},
    {27, nullptr, 0, info_ignore, nullptr},
    {28, nullptr, 0, info_ignore, nullptr},
    {29, &s.port, 3, info_take_port, nullptr}, // COM2: the port after the letters
    {30, nullptr, 0, info_ignore, nullptr},
    {31, &s.baud_rate, 0, info_take_speed, nullptr}, // 0: a local session
};

static_assert(info_rows_in_order(rows));

} // namespace

bool door_read_callinfo_bbs()
{
    const int handle = info_open("callinfo.bbs");
    if (handle == dos_no_handle)
        return false;
    s.info_file_type = info_callinfo_bbs;
    info_read_rows(handle, rows, std::size(rows));
    dos_close(handle);
    return true;
}
