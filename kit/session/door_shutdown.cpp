// Ends the session: the door's exit hook, the drop file written back, the line released
// or hung up, the exit code handed to the BBS.
#include "doorkit/door.h"
#include "kit/formats/formats.h"
#include "kit/io/door_terminal.h"
#include "kit/session/door_log.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fossil.h"

using namespace doorkit;

void door_shutdown(int16_t exit_code, bool hang_up)
{
    door_session_record& s = door_session;
    // The door saves its own data first. The end is settled: no poll may end it again with
    // another code while the door writes.
    if (door_on_exit != nullptr && !kit.exit_hook_called) {
        kit.exit_hook_called = 1;
        kit.kernel_busy = 1;
        door_on_exit(exit_code);
    }
    terminal_before_write_back();
    if (s.exitinfo_read)
        door_write_exitinfo();

    // After EXITINFO.BBS the type is its own, so the text file is left as the BBS wrote it.
    // It goes back under the name start-up found it under, the name the sysop is told.
    for (const info_format& format : info_formats)
        if (format.type == s.info_file_type && format.write != nullptr)
            format.write(kit.info_file_read[0] != '\0' ? kit.info_file_read
                                                       : info_format_name(format));

    if (s.baud_rate != 0) {
        if (hang_up)
            fossil_lower_dtr(s.port);
        fossil_deinitialise(s.port);
    }

    console_set_window(1, 1, 80, 25);
    console_set_attribute(door_colour::light_grey);
    if (s.clear_on_exit)
        console_clear_window();

    doorkit::log_session_end(exit_code & 0xFF);
    dos_exit(exit_code & 0xFF);
}
