#include "kit/formats/formats.h"
#include "kit/session/door_log.h"
#include "kit/session/door_session.h"
#include "platform/colours.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fossil.h"

void door_shutdown(int16_t exit_code, uint8_t hang_up)
{
    door_session_record& s = door_session;
    if (s.exitinfo_read)
        door_write_exitinfo();

    switch (s.info_file_type) {
    case info_chain_txt:
        door_write_chain_txt();
        break;
    case info_sfdoors_dat:
        door_write_sfdoors_dat();
        break;
    case info_door_sys_short:
        door_write_door_sys();
        break;
    default:
        break; // the others are read only, or EXITINFO.BBS carried the changes
    }

    if (s.baud_rate != 0) {
        if (hang_up)
            fossil_set_dtr(s.port, false);
        fossil_deinitialise(s.port);
    }

    console_set_window(1, 1, 80, 25);
    console_set_attribute(colour_light_grey);
    if (s.clear_on_exit)
        console_clear_window();

    doorkit::log_session_end(exit_code & 0xFF);
    dos_exit(exit_code & 0xFF);
}
