// CALLINFO.BBS: ten values from the first 31 lines, as Wildcat! writes them; never written
// back, so the BBS finds it as it left it.
#include <iterator>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"

namespace doorkit {

namespace {

constexpr door_session_record& s = door_session;

// A capital M, as in MONO, is no ANSI; COLOR, a small m or anything else is ANSI.
void take_colour(uint8_t& ansi, char* line) { ansi = line[0] != 'M'; }

constexpr info_row rows[] = {
    info_name(1, s.user_name),
    info_ignored(2),
    info_name(3, s.location),
    info_signed(4, s.security_level),
    info_signed(5, s.time_left),
    info_own<uint8_t, take_colour>(6, s.ansi),
    info_text(7, s.password),
    info_ignored(8),
    info_ignored(9),
    info_ignored(10),
    info_ignored(11),
    info_ignored(12),
    info_ignored(13),
    info_ignored(14),
    info_ignored(15),
    info_ignored(16),
    info_name(17, s.home_phone),
    info_ignored(18),
    info_ignored(19),
    info_ignored(20),
    info_ignored(21),
    info_ignored(22),
    info_signed(23, s.screen_length),
    info_ignored(24),
    info_ignored(25),
    info_ignored(26),
    info_ignored(27),
    info_ignored(28),
    info_port<3>(29, s.port), // COM2: the port after the letters
    info_ignored(30),
    info_speed(31, s.baud_rate), // 0: a local session
};

static_assert(info_rows_in_order(rows));

} // namespace

void door_read_callinfo_bbs(int handle) { info_read_rows(handle, rows, std::size(rows)); }

} // namespace doorkit
