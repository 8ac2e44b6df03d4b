// DOOR32.SYS: eleven lines that today's BBSes write for native doors. Besides the caller it
// names the line itself: local, or a serial or telnet descriptor the door inherited. Read
// only, so the BBS finds it as it left it.
#include <iterator>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"
#include "kit/session/info_file.h"
#include "platform/dos.h"
#include "platform/fossil.h"

namespace {

constexpr door_session_record& s = door_session;

enum : long { comm_local = 0, comm_serial = 1, comm_telnet = 2 };
enum : long { emulation_ascii = 0, emulation_ansi, emulation_avatar, emulation_rip, emulation_full };

long comm_type = comm_local;
long comm_handle = -1;

void take_long(const info_row& row) { info_leading_integer(info_line, *static_cast<long*>(row.field)); }

// The speed of a line faster than the fastest the rate table knows is taken as that one:
// the BBS writes its DTE rate, often 57600 or 115200, and the line works all the same.
void take_speed(const info_row&)
{
    constexpr long fastest = 38400;
    long speed;
    if (info_leading_integer(info_line, speed))
        s.baud_rate = static_cast<uint16_t>(speed > fastest ? fastest : speed);
}

// Only AVATAR gets the AVATAR codes: with both flags every colour would go out twice.
void take_emulation(const info_row&)
{
    long emulation;
    if (!info_leading_integer(info_line, emulation))
        return;
    s.avatar = emulation == emulation_avatar;
    s.ansi = emulation == emulation_ansi || emulation == emulation_rip || emulation == emulation_full;
}

constexpr info_row rows[] = {
    {1, &comm_type, 0, take_long, nullptr},
    {2, &comm_handle, 0, take_long, nullptr},
    {3, &s.baud_rate, 0, take_speed, nullptr},
    {4, nullptr, 0, info_ignore, nullptr}, // the BBS software and its version
    {5, &s.user_number, 0, info_take_number, nullptr},
    {6, s.user_name, sizeof s.user_name, info_take_name, nullptr},
    {7, s.alias, sizeof s.alias, info_take_name, nullptr},
    {8, &s.security_level, 0, info_take_number, nullptr},
    {9, &s.time_left, 0, info_take_number, nullptr},
    {10, nullptr, 0, take_emulation, nullptr},
    {11, nullptr, 0, info_ignore, nullptr}, // the node number
};

static_assert(info_rows_in_order(rows));

} // namespace

bool door_read_door32_sys()
{
    const int handle = info_open("door32.sys");
    if (handle == dos_no_handle)
        return false;
    s.info_file_type = info_door32_sys;
    comm_type = comm_local;
    comm_handle = -1;
    info_read_rows(handle, rows, std::size(rows));
    dos_close(handle);

    s.port = 0;
    if (comm_type == comm_local) {
        s.baud_rate = 0;
    } else {
        // A line must have a speed for start-up to open it; a socket's is only nominal.
        if (s.baud_rate == 0)
            s.baud_rate = 38400;
        fossil_offer_line(s.port, comm_type == comm_telnet ? fossil_line_telnet : fossil_line_serial,
                          static_cast<int>(comm_handle));
    }
    return true;
}
