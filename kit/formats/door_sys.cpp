// DOOR.SYS: two forms under one name, told apart by the first line. The long form names the
// COM port first and is read to line 29, never written; the short form is five lines, the
// caller's name first, and is written back.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"

namespace doorkit {

namespace {

constexpr door_session_record& s = door_session;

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
void take_speed(uint32_t& baud_rate, char* line)
{
    if (s.port == -1)
        baud_rate = 0;
    else
        info_take_speed(baud_rate, line);
}

// GR, as most BBSes write it, is ANSI; NG and 7E are not.
void take_graphics(uint8_t& ansi, char* line) { ansi = line[0] == 'G'; }

void put_graphics(const uint8_t& ansi, char* out, size_t size)
{
    std::snprintf(out, size, "%s\n", ansi ? "G" : "M");
}

void put_port_or_local(const int8_t& port, char* out, size_t size)
{
    if (s.baud_rate == 0)
        std::snprintf(out, size, "-1\n");
    else
        info_put_port(port, out, size);
}

// Line 4 is the node, kept as it was as well.
void take_node_kept(char* line)
{
    info_keep_verbatim(info_kept(4, s.carried.raw_lines[2]), line);
    info_take_node(line);
}

constexpr info_row speed(uint8_t line)
{
    return info_own<uint32_t, take_speed, info_put_speed>(line, s.baud_rate);
}

constexpr info_row graphics(uint8_t line)
{
    return info_own<uint8_t, take_graphics, put_graphics>(line, s.ansi);
}

constexpr info_row long_rows[] = {
    info_port<3>(1, s.port),
    info_kept(2, s.carried.raw_lines[0]),
    info_kept(3, s.carried.raw_lines[1]),
    info_own_line<take_node_kept>(4),
    speed(5),
    info_kept(6, s.carried.raw_lines[3]),
    info_kept(7, s.carried.raw_lines[4]),
    info_kept(8, s.carried.raw_lines[5]),
    info_kept(9, s.carried.raw_lines[6]),
    info_name(10, s.user_name),
    info_name(11, s.location),
    info_name(12, s.home_phone),
    info_name(13, s.data_phone),
    info_text(14, s.password),
    info_signed(15, s.security_level),
    info_signed(16, s.times_called),
    info_name(17, s.last_date),
    info_kept(18, s.carried.raw_lines[7]),
    info_signed(19, s.time_left),
    graphics(20),
    info_signed(21, s.screen_length),
    info_kept(22, s.carried.raw_lines[8]),
    info_kept(23, s.carried.raw_lines[9]),
    info_kept(24, s.carried.raw_lines[10]),
    info_name(25, s.expiry_date),
    info_signed(26, s.user_number),
    info_signed(27, s.uploads),
    info_signed(28, s.downloads),
    info_signed(29, s.today_kb),
};

constexpr info_row short_rows[] = {
    info_name(1, s.user_name),
    info_own<int8_t, info_take_port<0>, put_port_or_local>(2, s.port),
    speed(3),
    info_signed(4, s.time_left),
    graphics(5),
};

static_assert(info_rows_in_order(long_rows) && info_rows_in_order(short_rows));

} // namespace

void door_read_door_sys(int handle)
{
    info_read_line(handle, kit.info_line, info_read_size);
    const bool is_long = long_form(kit.info_line);
    s.info_file_type = is_long ? door_info::door_sys_long : door_info::door_sys_short;
    const info_row* rows = is_long ? long_rows : short_rows;
    const size_t count = is_long ? std::size(long_rows) : std::size(short_rows);
    rows[0].read(rows[0], kit.info_line); // line 1, which chose the form, is in info_line already
    info_read_rows(handle, rows + 1, count - 1);
}

void door_write_door_sys(const char* file_name)
{
    info_write_rows(file_name, short_rows, std::size(short_rows));
}

} // namespace doorkit
