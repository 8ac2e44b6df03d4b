// CHAIN.TXT: thirty lines, as WWIV writes them for its doors; written back whole, the
// lines the kit does not interpret as they were read.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"

namespace doorkit {

namespace {

constexpr door_session_record& s = door_session;

// An empty line has no letter: holding its line feed would write an extra line back.
void take_gender(char* line) { s.gender = line[0] == '\n' ? '\0' : line[0]; }

void put_gender(char* out, size_t size)
{
    if (s.gender == '\0')
        std::snprintf(out, size, "\n");
    else
        std::snprintf(out, size, "%c\n", s.gender);
}

// Screen width and the ANSI flag are held as signed 8-bit numbers.
template <class T> void take_small(T& field, char* line)
{
    int64_t value;
    if (info_leading_integer(line, value))
        field = static_cast<T>(info_small(value));
}

template <class T> void put_small(const T& field, char* out, size_t size)
{
    info_put_number(out, size, static_cast<int8_t>(field));
}

template <class T> constexpr info_row small(uint8_t line, T& field)
{
    return info_own<T, take_small<T>, put_small<T>>(line, field);
}

void put_remote(char* out, size_t size) { info_put_number(out, size, s.baud_rate != 0); }

constexpr int64_t minutes_min = -32768;
constexpr int64_t minutes_max = 32767;

// Seconds left, as "    3600.00". Counted in 32 bits: 16 would end at 546 minutes.
void take_seconds(char* line)
{
    int64_t seconds;
    if (!info_leading_integer(line, seconds))
        return;
    const int64_t minutes = seconds / 60;
    s.time_left = static_cast<int16_t>(minutes < minutes_min   ? minutes_min
                                       : minutes > minutes_max ? minutes_max
                                                               : minutes);
}

void put_seconds(char* out, size_t size)
{
    std::snprintf(out, size, "    %lld.00\n", static_cast<long long>(s.time_left) * 60);
}

// KB: the caller is at the keyboard.
void take_speed(uint32_t& baud_rate, char* line)
{
    if (info_line_is(line, "KB"))
        baud_rate = 0;
    else
        info_take_speed(baud_rate, line);
}

void put_speed(const uint32_t& baud_rate, char* out, size_t size)
{
    if (baud_rate == 0)
        std::snprintf(out, size, "KB\n");
    else
        info_put_speed(baud_rate, out, size);
}

// The COM port counted from 1, as a number.
void take_port(int8_t& port, char* line)
{
    int64_t com;
    if (info_leading_integer(line, com))
        port = info_small(com - 1);
}

constexpr info_row rows[] = {
    info_signed(1, s.user_number),
    info_name(2, s.alias),
    info_name(3, s.user_name),
    info_name(4, s.callsign),
    info_kept(5, s.carried.raw_lines[0]),
    info_own_line<take_gender, put_gender>(6),
    info_kept(7, s.carried.raw_lines[1]),
    info_text(8, s.last_date),
    small(9, s.screen_width),
    info_signed(10, s.screen_length),
    info_signed(11, s.security_level),
    info_signed(12, kit.chain_flag_12),
    info_signed(13, kit.chain_flag_13),
    small(14, s.ansi),
    info_own_line<nullptr, put_remote>(15),
    info_own_line<take_seconds, put_seconds>(16),
    info_kept(17, s.carried.raw_lines[3]),
    info_kept(18, s.carried.raw_lines[4]),
    info_kept(19, s.carried.raw_lines[5]),
    info_own<uint32_t, take_speed, put_speed>(20, s.baud_rate),
    info_own<int8_t, take_port, info_put_port>(21, s.port),
    info_kept(22, s.carried.raw_lines[6]),
    info_text(23, s.password),
    info_kept(24, s.carried.raw_lines[2]),
    info_kept(25, s.carried.raw_lines[7]),
    info_kept(26, s.carried.raw_lines[8]),
    info_kept(27, s.carried.raw_lines[9]),
    info_kept(28, s.carried.raw_lines[10]),
    info_kept(29, s.carried.raw_lines[11]),
    info_kept(30, s.carried.raw_lines[12]),
};

static_assert(info_rows_in_order(rows));

} // namespace

void door_read_chain_txt(int handle) { info_read_rows(handle, rows, std::size(rows)); }

void door_write_chain_txt(const char* file_name)
{
    info_write_rows(file_name, rows, std::size(rows));
}

} // namespace doorkit
