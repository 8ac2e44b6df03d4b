// Starts the session: options, the caller information file, the line, the local screen,
// and the defaults (hotkeys among them) the door may change afterwards.
#include <cstdio>
#include <cstring>

#include "doorkit/door.h"
#include "kit/formats/formats.h"
#include "kit/formats/info_file.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/io/door_terminal.h"
#include "kit/session/door_log.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "kit/supervisor/door_status.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fossil.h"

using namespace doorkit;

namespace doorkit {

namespace {

// The FOSSIL rate codes have none for 14400: a line at that rate is set as 19200.
constexpr uint32_t rate_without_code = 14400;
constexpr uint32_t rate_set_instead = 19200;

const char text_shell_wait[] = "\n\rPlease wait a moment...\n\r";
const char text_shell_back[] = "\n\r...Thanks for waiting\n\r\n\r";
const char text_help_line[] =
    "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS            ";
const char text_chat_begin[] = "\n\rSysop breaking in for chat...\n\r\n\r";
const char text_chat_end[] = "\n\rChat mode ended...\n\r\n\r";
const char text_ask_name[] = "Caller's name: ";

constexpr int16_t local_minutes = 60; // a session from the command line with no drop file
// A line the sysop named for a drop file that says local: a speed the line is set to, as a
// DOOR32.SYS line gets when it names none.
constexpr uint32_t named_line_speed = 38400;

// `only`: the one format the command line named, else every one in its turn.
void read_caller_information(const info_format* only)
{
    for (const info_format& format : info_formats) {
        if (format.read == nullptr || (only != nullptr && &format != only))
            continue;
        const char* name = info_format_name(format);
        if (name == nullptr)
            continue;
        const int handle = info_open(name);
        if (handle == dos_no_handle)
            continue;
        door_session.info_file_type = format.type;
        format.read(handle);
        dos_close(handle);
        return;
    }
    door_critical_error(text_info_missing);
}

// -L: the sysop is the caller, on an ANSI screen, for an hour, with a sysop's security
// level unless -s gave one.
void local_session()
{
    door_session_record& s = door_session;
    s.baud_rate = 0;
    s.security_level = kit.local_security_level;
    s.ansi = 1;
    s.time_left = local_minutes;
    s.info_file_type = door_info::command_line;
}

// The name of a session with no drop file, asked in the door's window; then the status line
// shows it.
void ask_caller_name()
{
    door_session_record& s = door_session;
    while (s.user_name[0] == '\0') {
        door_send_string(text_ask_name);
        door_input_str(s.user_name, static_cast<int>(sizeof s.user_name) - 1, 0x20, 0x7E);
        door_capitalise_name(s.user_name);
    }
    console_clear_window();
    if (s.status_line == 1)
        door_status_line();
}

constexpr size_t setting_name_size = 20; // "DOOR_COM", an int's sign and digits, the NUL

// The sysop's setting for `port`'s line ("DOOR_COM1"), into `name`; nullptr when unset.
const char* line_setting(int port, char (&name)[setting_name_size])
{
    std::snprintf(name, sizeof name, "DOOR_COM%d", port + 1);
    const char* value = dos_getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// A drop file that says local while the sysop named the caller's line is a host that writes
// local for a caller it runs on a line (Envy's DOOR32.SYS, comm type 0 for a caller on the
// pty): the caller is there, on the named line. A local session while another port's line is
// named would leave that caller before a blank screen: the door ends at once instead.
void take_named_line()
{
    door_session_record& s = door_session;
    if (s.baud_rate != 0)
        return;
    char name[setting_name_size];
    if (!kit.command_line_local && line_setting(s.port, name) != nullptr) {
        s.baud_rate = named_line_speed;
        kit.line_named_for_local = 1;
        return;
    }
    constexpr int lowest_port = -1, highest_port = 8; // COM0 to COM9
    for (int port = lowest_port; port <= highest_port; ++port) {
        if (line_setting(port, name) == nullptr)
            continue;
        char text[option_text_size];
        std::snprintf(text,
                      sizeof text,
                      "DoorKit: %s names a caller's line, but the session is local%s: that "
                      "caller would see nothing, so the door ends.\n",
                      name,
                      kit.command_line_local ? " (-L)" : " as the drop file says");
        console_sysop_text(text);
        text[std::strlen(text) - 1] = '\0';
        door_log("%s", text);
        dos_exit(0);
    }
}

void open_line()
{
    door_session_record& s = door_session;
    if (!fossil_initialise(s.port))
        door_critical_error(text_no_fossil);
    // Today's hosts write 57600 or 115200, old modems connected at 28800: the driver sets
    // the line as near that as it can, or leaves a line that has no speed as it is.
    fossil_set_speed(s.port, s.baud_rate == rate_without_code ? rate_set_instead : s.baud_rate);
}

} // namespace

uint16_t session_node()
{
    const door_session_record& s = door_session;
    if (kit.command_line_node)
        return s.dorinfo_node;
    if (kit.file_node != 0)
        return static_cast<uint16_t>(kit.file_node);
    if (s.info_file_type == door_info::dorinfo && s.dorinfo_node >= 1)
        return s.dorinfo_node;
    return 1;
}

} // namespace doorkit

void door_start()
{
    if (kit.door_started)
        return;
    kit.door_started = 1;
    door_session_record& s = door_session;

    s.wants_chat = 0;
    s.ansi = 0;
    s.remote_keyboard = 1;
    s.sn_flag = 0;
    s.avatar = 0;
    s.user_attributes = 6;
    s.hotkey_hangup = door_key::alt_h;
    s.hotkey_drop = door_key::alt_d;
    s.hotkey_shell = door_key::alt_j;
    s.hotkey_chat = door_key::alt_c;
    s.hotkey_sn = door_key::alt_n;
    s.hotkey_lockout = door_key::alt_l;
    s.hotkey_help = door_key::f9;
    s.hotkey_status = door_key::f1;
    s.hotkey_keyboard = door_key::alt_k;
    s.hotkey_more_time = door_key::up;
    s.hotkey_less_time = door_key::down;

    if (s.info_path[0] == '\0') {
        const char current[] = {'.', dos_path_separator(), '\0'};
        info_copy(s.info_path, sizeof s.info_path, current);
    }
    // A node from the command line may be any a host numbers.
    kit.dorinfo_node_named = (s.dorinfo_node >= 1 && s.dorinfo_node <= 9) ||
                             (kit.command_line_node && s.dorinfo_node >= 1);
    if (!kit.dorinfo_node_named)
        s.dorinfo_node = 1;

    if (kit.command_line_local)
        local_session();
    else
        read_caller_information(kit.command_line_format);
    s.node = session_node();
    s.status_minutes = s.time_left;
    if (!kit.command_line_local)
        door_read_exitinfo();
    take_named_line();

    s.inactivity_timeout = 200;
    s.clear_on_exit = 1;
    s.chat_sysop_colour = door_colour::light_red;
    s.chat_caller_colour = door_colour::white;
    s.text_shell_wait = text_shell_wait;
    s.text_shell_back = text_shell_back;
    s.text_help_line = text_help_line;
    s.text_chat_begin = text_chat_begin;
    s.text_chat_end = text_chat_end;

    const uint32_t now = clock_ticks();
    kit.last_activity_tick = now;
    kit.last_minute_tick = now;
    kit.last_status_tick = now;

    console_set_attribute(door_colour::light_grey);
    console_set_window(1, 1, 80, 25);
    console_clear_window();
    console_set_window(1, 1, 80, 23);
    if (s.status_line == 1)
        door_status_line();

    // A speed line without a number may have meant a remote caller at any speed: the session
    // is neither, and no FOSSIL call is made for it.
    if (kit.speed_unreadable)
        door_critical_error(text_bad_baud);
    if (s.baud_rate != 0)
        open_line();
    terminal_start();
    // Before the first byte to the caller: a caller gone at once still leaves the session's
    // start and its end. A local caller's name is known only once asked.
    if (!kit.command_line_local)
        doorkit::log_session_start();
    door_set_colour(door_colour::light_grey);
    if (kit.command_line_local) {
        ask_caller_name();
        doorkit::log_session_start();
    }
}
