// DOOR32.SYS: eleven lines that today's BBSes write for native doors. Besides the caller it
// names the line itself: local, or a serial or telnet descriptor the door inherited. Read
// only, so the BBS finds it as it left it.
#include <iterator>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"
#include "platform/fossil.h"

namespace doorkit {

namespace {

constexpr door_session_record& s = door_session;

enum : int64_t { comm_local = 0, comm_serial = 1, comm_telnet = 2 };
enum : int64_t {
    emulation_ascii = 0,
    emulation_ansi,
    emulation_avatar,
    emulation_rip,
    emulation_full
};

void take_number(int64_t& field, char* line) { info_leading_integer(line, field); }

// Only AVATAR gets the AVATAR codes: with both flags every colour would go out twice.
void take_emulation(char* line)
{
    int64_t emulation;
    if (!info_leading_integer(line, emulation))
        return;
    s.avatar = emulation == emulation_avatar;
    s.ansi =
        emulation == emulation_ansi || emulation == emulation_rip || emulation == emulation_full;
}

constexpr info_row rows[] = {
    info_own<int64_t, take_number>(1, kit.door32_comm_type),
    info_own<int64_t, take_number>(2, kit.door32_comm_handle),
    info_speed(3, s.baud_rate),
    info_ignored(4), // the BBS software and its version
    info_signed(5, s.user_number),
    info_name(6, s.user_name),
    info_name(7, s.alias),
    info_signed(8, s.security_level),
    info_signed(9, s.time_left),
    info_own_line<take_emulation>(10),
    info_own_line<info_take_node>(11),
};

static_assert(info_rows_in_order(rows));

} // namespace

void door_read_door32_sys(int handle)
{
    kit.door32_comm_type = comm_local;
    kit.door32_comm_handle = -1;
    s.port = 0;
    // The line is named before any later line can end start-up with a message, so that the
    // message knows where the caller is and never goes there. A handle that names no
    // descriptor is offered all the same: the caller is not on some serial port instead.
    constexpr size_t line_rows = 2;
    info_read_rows(handle, rows, line_rows);
    if (kit.door32_comm_type != comm_local)
        fossil_offer_line(s.port,
                          kit.door32_comm_type == comm_telnet ? fossil_line_telnet
                                                              : fossil_line_serial,
                          kit.door32_comm_handle >= 0 && kit.door32_comm_handle <= 0x7FFFFFFF
                              ? static_cast<int>(kit.door32_comm_handle)
                              : -1);
    info_read_rows(handle, rows + line_rows, std::size(rows) - line_rows);

    // The comm type says whether there is a line; the speed is only what the BBS says of it.
    kit.speed_unreadable = 0;
    if (kit.door32_comm_type == comm_local)
        s.baud_rate = 0;
    else if (s.baud_rate == 0)
        s.baud_rate = 38400; // a line must have a speed for start-up to open it
}

} // namespace doorkit
