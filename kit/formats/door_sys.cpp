// DOOR.SYS: two forms under one name, told apart by the first line. The long form names the
// COM port first and is read to line 29, never written; the short form is five lines, the
// caller's name first, and is written back.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"
#include "kit/session/info_file.h"
#include "platform/dos.h"

namespace {

constexpr door_session_record& s = door_session;
const char door_sys_name[] = "door.sys";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// COM, the port and a colon (COM1:); COM and one character alone, as WWIV 5 writes it
// (COM1); a port above 9 with or without its colon (COM10:). Lower case com1: is a name.
bool long_form(const char* line)
{
    if (std::strncmp(line, "COM", 3) != 0 || line[3] == '\n' || line[3] == '\0')
        return false;
    const char* end = line + 4;
    if (is_digit(line[3]))
        while (is_digit(*end))
            ++end;
    return *end == ':' || *end == '\n' || *end == '\0';
}

// COM0 is a local session: its speed line is still read, to keep the count, but not used.
void take_speed(const info_row& row)
{
    if (s.port == -1)
        s.baud_rate = 0;
    else
        info_take_speed(row);
}

// GR, as most BBSes write it, is ANSI; NG and 7E are not.
void take_graphics(const info_row&) { s.ansi = info_line[0] == 'G'; }

void put_graphics(char* out, size_t size, const info_row&)
{
    std::snprintf(out, size, "%s\n", s.ansi ? "G" : "M");
}

void put_port_or_local(char* out, size_t size, const info_row& row)
{
    if (s.baud_rate == 0)
        std::snprintf(out, size, "-1\n");
    else
        info_put_port(out, size, row);
}

constexpr info_row long_rows[] = {
    {1, &s.port, 3, info_take_port, nullptr},
    {2, s.raw_lines[0], 0, info_keep_verbatim, nullptr},
    {3, s.raw_lines[1], 0, info_keep_verbatim, nullptr},
    {4, s.raw_lines[2], 0, info_keep_verbatim, nullptr},
    {5, &s.baud_rate, 0, take_speed, nullptr},
    {6, s.raw_lines[3], 0, info_keep_verbatim, nullptr},
    {7, s.raw_lines[4], 0, info_keep_verbatim, nullptr},
    {8, s.raw_lines[5], 0, info_keep_verbatim, nullptr},
    {9, s.raw_lines[6], 0, info_keep_verbatim, nullptr},
    {10, s.user_name, sizeof s.user_name, info_take_name, nullptr},
    {11, s.location, sizeof s.location, info_take_name, nullptr},
    {12, s.home_phone, sizeof s.home_phone, info_take_name, nullptr},
    {13, s.data_phone, sizeof s.data_phone, info_take_name, nullptr},
    {14, s.password, sizeof s.password, info_take_text, nullptr},
    {15, &s.security_level, 0, info_take_number, nullptr},
    {16, &s.times_called, 0, info_take_number, nullptr},
    {17, s.last_date, sizeof s.last_date, info_take_name, nullptr},
    {18, s.raw_lines[7], 0, info_keep_verbatim, nullptr},
    {19, &s.time_left, 0, info_take_number, nullptr},
    {20, &s.ansi, 0, take_graphics, nullptr},
    {21, &s.screen_length, 0, info_take_number, nullptr},
    {22, s.raw_lines[8], 0, info_keep_verbatim, nullptr},
    {23, s.raw_lines[9], 0, info_keep_verbatim, nullptr},
    {24, s.raw_lines[10], 0, info_keep_verbatim, nullptr},
    {25, s.expiry_date, sizeof s.expiry_date, info_take_name, nullptr},
    {26, &s.user_number, 0, info_take_number, nullptr},
    {27, &s.uploads, 0, info_take_number, nullptr},
    {28, &s.downloads, 0, info_take_number, nullptr},
    {29, &s.today_kb, 0, info_take_number, nullptr},
};

constexpr info_row short_rows[] = {
    {1, s.user_name, sizeof s.user_name, info_take_name, info_put_text},
    {2, &s.port, 0, info_take_port, put_port_or_local},
    {3, &s.baud_rate, 0, take_speed, info_put_speed},
    {4, &s.time_left, 0, info_take_number, info_put_signed},
    {5, &s.ansi, 0, take_graphics, put_graphics},
};

static_assert(info_rows_in_order(long_rows) && info_rows_in_order(short_rows));

} // namespace

bool door_read_door_sys()
{
    const int handle = info_open(door_sys_name);
    if (handle == dos_no_handle)
        return false;
    info_read_line(handle, info_line, info_read_size);
    const bool is_long = long_form(info_line);
    s.info_file_type = is_long ? info_door_sys_long : info_door_sys_short;
    const info_row* rows = is_long ? long_rows : short_rows;
    const size_t count = is_long ? std::size(long_rows) : std::size(short_rows);
    rows[0].read(rows[0]); // line 1, which chose the form, is in info_line already
    info_read_rows(handle, rows + 1, count - 1);
    dos_close(handle);
    return true;
}

void door_write_door_sys() { info_write_rows(door_sys_name, short_rows, std::size(short_rows)); }
