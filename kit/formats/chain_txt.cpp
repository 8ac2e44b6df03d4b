// CHAIN.TXT: thirty lines, as WWIV writes them for its doors; written back whole, the
// lines the kit does not interpret as they were read.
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
const char chain_txt_name[] = "chain.txt";

// An empty line has no letter: holding its line feed would write an extra line back.
void take_gender(const info_row&)
{
    s.gender = info_line[0] == '\n' ? '\0' : info_line[0];
}

void put_gender(char* out, size_t size, const info_row&)
{
    if (s.gender == '\0')
        std::snprintf(out, size, "\n");
    else
        std::snprintf(out, size, "%c\n", s.gender);
}

// Screen width and the ANSI flag live in signed 8-bit fields.
void take_small(const info_row& row)
{
    long value;
    if (!info_leading_integer(info_line, value))
        return;
    const int8_t held = info_small(value);
    std::memcpy(row.field, &held, sizeof held);
}

void put_small(char* out, size_t size, const info_row& row)
{
    int8_t held;
    std::memcpy(&held, row.field, sizeof held);
    std::snprintf(out, size, "%d\n", held);
}

void put_remote(char* out, size_t size, const info_row&)
{
    std::snprintf(out, size, "%d\n", s.baud_rate != 0);
}

constexpr long minutes_min = -32768;
constexpr long minutes_max = 32767;

// Seconds left, as "    3600.00". Counted in 32 bits: 16 would end at 546 minutes.
void take_seconds(const info_row&)
{
    long seconds;
    if (!info_leading_integer(info_line, seconds))
        return;
    const long minutes = seconds / 60;
    s.time_left = static_cast<int16_t>(minutes < minutes_min   ? minutes_min
                                       : minutes > minutes_max ? minutes_max
                                                               : minutes);
}

void put_seconds(char* out, size_t size, const info_row&)
{
    std::snprintf(out, size, "    %ld.00\n", long{s.time_left} * 60);
}

// KB: the caller is at the keyboard.
void take_speed(const info_row& row)
{
    if (info_line_is("KB"))
        s.baud_rate = 0;
    else
        info_take_speed(row);
}

void put_speed(char* out, size_t size, const info_row& row)
{
    if (s.baud_rate == 0)
        std::snprintf(out, size, "KB\n");
    else
        info_put_speed(out, size, row);
}

// The COM port counted from 1, as a number.
void take_port(const info_row&)
{
    long com;
    if (info_leading_integer(info_line, com))
        s.port = info_small(com - 1);
}

constexpr info_row rows[] = {
    {1, &s.user_number, 0, info_take_number, info_put_signed},
    {2, s.alias, sizeof s.alias, info_take_name, info_put_text},
    {3, s.user_name, sizeof s.user_name, info_take_name, info_put_text},
    {4, s.callsign, sizeof s.callsign, info_take_name, info_put_text},
    {5, s.raw_lines[0], 0, info_keep_verbatim, info_put_verbatim},
    {6, &s.gender, 0, take_gender, put_gender},
    {7, s.raw_lines[1], 0, info_keep_verbatim, info_put_verbatim},
    {8, s.last_date, sizeof s.last_date, info_take_text, info_put_text},
    {9, &s.screen_width, 0, take_small, put_small},
    {10, &s.screen_length, 0, info_take_number, info_put_signed},
    {11, &s.security_level, 0, info_take_number, info_put_signed},
    {12, &chain_flag_12, 0, info_take_number, info_put_signed},
    {13, &chain_flag_13, 0, info_take_number, info_put_signed},
    {14, &s.ansi, 0, take_small, put_small},
    {15, nullptr, 0, info_ignore, put_remote},
    {16, &s.time_left, 0, take_seconds, put_seconds},
    {17, s.raw_lines[3], 0, info_keep_verbatim, info_put_verbatim},
    {18, s.raw_lines[4], 0, info_keep_verbatim, info_put_verbatim},
    {19, s.raw_lines[5], 0, info_keep_verbatim, info_put_verbatim},
    {20, &s.baud_rate, 0, take_speed, put_speed},
    {21, &s.port, 0, take_port, info_put_port},
    {22, s.raw_lines[6], 0, info_keep_verbatim, info_put_verbatim},
    {23, s.password, sizeof s.password, info_take_text, info_put_text},
    {24, s.raw_lines[2], 0, info_keep_verbatim, info_put_verbatim},
    {25, s.raw_lines[7], 0, info_keep_verbatim, info_put_verbatim},
    {26, s.raw_lines[8], 0, info_keep_verbatim, info_put_verbatim},
    {27, s.raw_lines[9], 0, info_keep_verbatim, info_put_verbatim},
    {28, s.raw_lines[10], 0, info_keep_verbatim, info_put_verbatim},
    {29, s.raw_lines[11], 0, info_keep_verbatim, info_put_verbatim},
    {30, s.raw_lines[12], 0, info_keep_verbatim, info_put_verbatim},
};

static_assert(info_rows_in_order(rows));

} // namespace

bool door_read_chain_txt()
{
    const int handle = info_open(chain_txt_name);
    if (handle == dos_no_handle)
        return false;
    s.info_file_type = info_chain_txt;
    info_read_rows(handle, rows, std::size(rows));
    dos_close(handle);
    return true;
}

void door_write_chain_txt() { info_write_rows(chain_txt_name, rows, std::size(rows)); }
