// SFDOORS.DAT: thirty-two lines, as Spitfire writes them for its doors; written back whole,
// the lines the kit does not interpret as they were read.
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
const char sfdoors_dat_name[] = "sfdoors.dat";

// Only FALSE, exactly so, clears a flag: false, False and an empty line set it.
void take_word(const info_row& row)
{
    *static_cast<uint8_t*>(row.field) = info_line_is("FALSE") ? 0 : 1;
}

void put_word(char* out, size_t size, const info_row& row)
{
    std::snprintf(out, size, "%s\n", *static_cast<const uint8_t*>(row.field) ? "TRUE" : "FALSE");
}

constexpr info_row rows[] = {
    {1, &s.user_number, 0, info_take_number, info_put_signed},
    {2, s.user_name, sizeof s.user_name, info_take_name, info_put_text},
    {3, s.password, sizeof s.password, info_take_text, info_put_text},
    {4, s.raw_lines[0], 0, info_keep_verbatim, info_put_verbatim},
    {5, &s.baud_rate, 0, info_take_speed, info_put_speed},
    {6, &s.port, 0, info_take_port, info_put_port},
    {7, &s.time_left, 0, info_take_number, info_put_signed},
    {8, s.raw_lines[13], 0, info_keep_verbatim, info_put_verbatim},
    {9, s.raw_lines[14], 0, info_keep_verbatim, info_put_verbatim},
    {10, &s.ansi, 0, take_word, put_word},
    {11, &s.security_level, 0, info_take_number, info_put_signed},
    {12, &s.uploads, 0, info_take_number, info_put_signed},
    {13, &s.downloads, 0, info_take_number, info_put_signed},
    {14, s.raw_lines[1], 0, info_keep_verbatim, info_put_verbatim},
    {15, s.raw_lines[2], 0, info_keep_verbatim, info_put_verbatim},
    {16, s.raw_lines[3], 0, info_keep_verbatim, info_put_verbatim},
    {17, &s.sn_flag, 0, take_word, put_word},
    {18, s.raw_lines[4], 0, info_keep_verbatim, info_put_verbatim},
    {19, s.raw_lines[5], 0, info_keep_verbatim, info_put_verbatim},
    {20, s.raw_lines[6], 0, info_keep_verbatim, info_put_verbatim},
    {21, &s.sfdoors_flag_21, 0, take_word, put_word},
    {22, s.raw_lines[7], 0, info_keep_verbatim, info_put_verbatim},
    {23, s.raw_lines[8], 0, info_keep_verbatim, info_put_verbatim},
    {24, s.raw_lines[9], 0, info_keep_verbatim, info_put_verbatim},
    {25, s.raw_lines[10], 0, info_keep_verbatim, info_put_verbatim},
    {26, s.raw_lines[11], 0, info_keep_verbatim, info_put_verbatim},
    {27, s.raw_lines[12], 0, info_keep_verbatim, info_put_verbatim},
    {28, &s.today_kb, 0, info_take_number, info_put_signed},
    {29, &s.upload_kb, 0, info_take_number, info_put_signed},
    {30, &s.download_kb, 0, info_take_number, info_put_signed},
    {31, s.home_phone, sizeof s.home_phone, info_take_name, info_put_text},
    {32, s.location, sizeof s.location, info_take_name, info_put_text},
};

static_assert(info_rows_in_order(rows));

} // namespace

bool door_read_sfdoors_dat()
{
    const int handle = info_open(sfdoors_dat_name);
    if (handle == dos_no_handle)
        return false;
    s.info_file_type = info_sfdoors_dat;
    info_read_rows(handle, rows, std::size(rows));
    dos_close(handle);
    return true;
}

void door_write_sfdoors_dat() { info_write_rows(sfdoors_dat_name, rows, std::size(rows)); }
