// SFDOORS.DAT: thirty-two lines, as Spitfire writes them for its doors; written back whole,
// the lines the kit does not interpret as they were read.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"

namespace doorkit {

namespace {

constexpr door_session_record& s = door_session;

// Only FALSE, exactly so, clears a flag: false, False and an empty line set it.
void take_word(uint8_t& flag, char* line) { flag = info_line_is(line, "FALSE") ? 0 : 1; }

void put_word(const uint8_t& flag, char* out, size_t size)
{
    std::snprintf(out, size, "%s\n", flag ? "TRUE" : "FALSE");
}

constexpr info_row word(uint8_t line, uint8_t& flag)
{
    return info_own<uint8_t, take_word, put_word>(line, flag);
}

constexpr info_row rows[] = {
    info_signed(1, s.user_number),
    info_name(2, s.user_name),
    info_text(3, s.password),
    info_kept(4, s.carried.raw_lines[0]),
    info_speed(5, s.baud_rate),
    info_port(6, s.port),
    info_signed(7, s.time_left),
    info_kept(8, s.carried.raw_lines[13]),
    info_kept(9, s.carried.raw_lines[14]),
    word(10, s.ansi),
    info_signed(11, s.security_level),
    info_signed(12, s.uploads),
    info_signed(13, s.downloads),
    info_kept(14, s.carried.raw_lines[1]),
    info_kept(15, s.carried.raw_lines[2]),
    info_kept(16, s.carried.raw_lines[3]),
    word(17, s.sn_flag),
    info_kept(18, s.carried.raw_lines[4]),
    info_kept(19, s.carried.raw_lines[5]),
    info_kept(20, s.carried.raw_lines[6]),
    word(21, s.carried.sfdoors_flag_21),
    info_kept(22, s.carried.raw_lines[7]),
    info_kept(23, s.carried.raw_lines[8]),
    info_kept(24, s.carried.raw_lines[9]),
    info_kept(25, s.carried.raw_lines[10]),
    info_kept(26, s.carried.raw_lines[11]),
    info_kept(27, s.carried.raw_lines[12]),
    info_signed(28, s.today_kb),
    info_signed(29, s.upload_kb),
    info_signed(30, s.download_kb),
    info_name(31, s.home_phone),
    info_name(32, s.location),
};

static_assert(info_rows_in_order(rows));

} // namespace

void door_read_sfdoors_dat(int handle) { info_read_rows(handle, rows, std::size(rows)); }

void door_write_sfdoors_dat(const char* file_name)
{
    info_write_rows(file_name, rows, std::size(rows));
}

} // namespace doorkit
