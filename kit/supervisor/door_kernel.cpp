// The poll every kit call makes: carrier, time and inactivity limits, the sysop's hotkeys,
// and the status line kept current.
#include "kit/supervisor/door_kernel.h"

#include <cstdio>

#include "doorkit/door.h"
#include "kit/io/door_charset.h"
#include "kit/io/door_input.h"
#include "kit/io/door_keys.h"
#include "kit/io/door_output.h"
#include "kit/session/door_log.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_chat.h"
#include "kit/supervisor/door_status.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fossil.h"
#include "platform/wait.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr int kernel_message_size = 80; // the formatted time warning

constexpr int64_t idle_factor = 18;  // ticks per second of the inactivity limit
constexpr int64_t idle_warning = 90; // the warning comes this many ticks before
constexpr int64_t minute_ticks = 1092;
constexpr int64_t status_ticks = 100;
// Bytes one poll moves from the line at most: a caller who never stops sending cannot keep a
// poll from its clocks. What is left waits for the next poll.
constexpr int caller_bytes_per_poll = 4096;
constexpr int idle_warning_seconds = 5; // what the warning's 90 ticks are to the caller

const char text_sleeping[] = "User sleeping at keyboard, inactivity timeout...\n\r\n\r";
const char text_idle_warning[] = "Inactivity timeout in 5 seconds...\n\r\n\r";
const char text_time_warning[] = "Warning, only %d minute(s) remaining today...\n\r\n\r";
const char text_time_up[] = "Sorry, you have used up your time for today...\n\r\n\r";

door_session_record& s = door_session;

// The tick at which "more than `ticks` have passed since `mark`" first holds.
int64_t due(uint32_t mark, int64_t ticks) { return int64_t{mark} + ticks + 1; }
bool passed(uint32_t mark, int64_t ticks, uint32_t now) { return now >= due(mark, ticks); }

int64_t idle_limit() { return int64_t{s.inactivity_timeout} * idle_factor; }

// A local key against the hotkeys. Each action answers whether the status line must be
// refreshed at once; the rows that end the session do not come back.
struct hotkey_row {
    uint16_t door_session_record::*key; // nullptr: the row tests for the Esc character
    bool (*condition)();
    bool (*action)();
};

bool always() { return true; }

bool hang_up()
{
    doorkit::kit.end_reason = "the sysop hung up";
    door_shutdown(door_exit::hang_up, 1);
}
bool drop_to_bbs()
{
    doorkit::kit.end_reason = "the sysop dropped the caller to the BBS";
    door_shutdown(door_exit::drop_to_bbs, 0);
}
// After chat or the shell the door may draw its screen again, in the colour it had before.
void screen_back(uint8_t colour)
{
    if (door_on_screen_back == nullptr)
        return;
    if (colour != no_colour)
        door_set_colour(colour);
    door_on_screen_back();
}

bool shell()
{
    const uint8_t colour = kit.current_colour;
    door_shell();
    screen_back(colour);
    return false;
}
bool chat()
{
    if (kit.chat_active) {
        kit.chat_active = 0;
        return false;
    }
    // Chat's own key reads must poll in full.
    const uint8_t colour = kit.current_colour;
    kit.kernel_busy = 0;
    kit.chat_active = 1;
    door_chat();
    kit.kernel_busy = 1;
    screen_back(colour);
    return false;
}
bool toggle_sn()
{
    s.sn_flag = !s.sn_flag;
    return true;
}
bool in_chat() { return kit.chat_active; }
bool door_hotkey_set() { return door_on_sysop_key != nullptr; }
bool door_hotkey()
{
    door_on_sysop_key();
    return false;
}
bool end_chat()
{
    kit.chat_active = 0;
    return false;
}
bool lock_out()
{
    s.security_level = 0;
    doorkit::kit.end_reason = "the sysop locked the caller out";
    door_shutdown(door_exit::hang_up, 1);
}
bool normal_page_up() { return s.status_line; }
bool show_help()
{
    s.status_line = 0;
    kit.help_page_shown = 1;
    door_status_help();
    return false;
}
bool help_page_up() { return kit.help_page_shown; }
bool show_normal_page()
{
    s.status_line = 1;
    kit.help_page_shown = 0;
    return false;
}
bool toggle_keyboard()
{
    s.remote_keyboard = !s.remote_keyboard;
    return true;
}
bool below_a_day() { return s.time_left < 1440; }
bool more_time()
{
    ++s.time_left;
    ++s.status_minutes;
    if (kit.help_page_shown)
        door_status_minutes();
    return true;
}
bool some_time_left() { return s.time_left > 0; }
bool less_time()
{
    --s.time_left;
    --s.status_minutes;
    if (kit.help_page_shown)
        door_status_minutes();
    return true;
}

constexpr hotkey_row hotkey_rows[] = {
    {&door_session_record::hotkey_hangup, always, hang_up},
    {&door_session_record::hotkey_drop, always, drop_to_bbs},
    {&door_session_record::hotkey_shell, always, shell},
    {&door_session_record::hotkey_chat, always, chat},
    {&door_session_record::hotkey_sn, always, toggle_sn},
    {nullptr, in_chat, end_chat},
    {&door_session_record::hotkey_lockout, always, lock_out},
    {&door_session_record::hotkey_help, normal_page_up, show_help},
    {&door_session_record::hotkey_status, help_page_up, show_normal_page},
    {&door_session_record::hotkey_keyboard, always, toggle_keyboard},
    {&door_session_record::hotkey_more_time, below_a_day, more_time},
    {&door_session_record::hotkey_less_time, some_time_left, less_time},
};

// The door's own hotkey, after the kit's rows, so that it can never take one of theirs.
constexpr hotkey_row door_hotkey_row = {nullptr, door_hotkey_set, door_hotkey};

constexpr uint8_t esc = 0x1B;

// Acts on one local key; true when the status line is to be refreshed at once.
bool local_key(uint16_t key)
{
    for (const hotkey_row& row : hotkey_rows) {
        const bool matches =
            row.key == nullptr ? door_key::character(key) == esc : key == s.*row.key;
        if (matches && row.condition())
            return row.action();
    }
    if (door_sysop_key != 0 && key == door_sysop_key && door_hotkey_row.condition())
        return door_hotkey_row.action();
    // Extended keys put a 0 here, which door_get_key passes over; door_read_key has the word.
    door_push_key_word(door_key::character(key), key);
    kit.last_key_local = 1;
    return false;
}

void check_inactivity(uint32_t now)
{
    if (s.inactivity_timeout == 0)
        return;
    if (passed(kit.last_activity_tick, idle_limit(), now)) {
        door_send_string(text_sleeping);
        doorkit::kit.end_reason = "inactivity";
        door_shutdown(door_exit::inactivity, 1);
    }
    if (passed(kit.last_activity_tick, idle_limit() - idle_warning, now)) {
        if (!kit.idle_warned) {
            kit.idle_warned = 1;
            if (door_on_idle_warning == nullptr || !door_on_idle_warning(idle_warning_seconds))
                door_send_string(text_idle_warning);
        }
    } else {
        kit.idle_warned = 0;
    }
}

void charge_minute(uint32_t now)
{
    if (!passed(kit.last_minute_tick, minute_ticks, now))
        return;
    kit.last_minute_tick = now;
    --s.status_minutes;
    --s.time_left;
    if (s.time_left <= 3 &&
        (door_on_time_warning == nullptr || !door_on_time_warning(s.time_left))) {
        char warning[kernel_message_size];
        std::snprintf(warning, sizeof warning, text_time_warning, s.time_left);
        door_send_string(warning);
    }
}

void keep_status_line(bool refresh_now, uint32_t now)
{
    if (!refresh_now) {
        if (s.status_line && !kit.status_was_on)
            door_status_line();
        kit.status_was_on = s.status_line;
    }
    if (refresh_now || passed(kit.last_status_tick, status_ticks, now)) {
        kit.last_status_tick = now;
        if (s.status_line)
            door_status_refresh();
    }
}

// Terminals and hosts end the caller's line with CR, CR LF or CR NUL, and a CR and what
// follows it may come in different polls: an LF or NUL right after a CR is the same Enter.
bool same_enter(uint8_t byte)
{
    const bool folded = kit.caller_after_cr && (byte == '\n' || byte == '\0');
    kit.caller_after_cr = byte == '\r';
    return folded;
}

// `status` is the driver's answer at the start of the poll.
void take_caller_bytes(fossil_line_status status, uint32_t now)
{
    for (int n = 0; n < caller_bytes_per_poll && status.data_waiting; ++n) {
        kit.last_activity_tick = now;
        const uint8_t byte = fossil_receive(s.port);
        status = fossil_status(s.port);
        const bool folded = same_enter(byte);
        if (s.remote_keyboard && !folded)
            door_take_caller_byte(byte);
        kit.last_key_local = 0;
    }
}

} // namespace

void door_push_key(uint8_t byte) { door_push_key_word(byte, plain_key_word(byte)); }

void kernel_wait_at_most(uint32_t ticks)
{
    const uint32_t now = clock_ticks();
    int64_t next = int64_t{now} + ticks;
    if (due(kit.last_minute_tick, minute_ticks) < next)
        next = due(kit.last_minute_tick, minute_ticks);
    if (due(kit.last_status_tick, status_ticks) < next)
        next = due(kit.last_status_tick, status_ticks);
    if (s.inactivity_timeout != 0) {
        const int64_t timeout = due(kit.last_activity_tick, idle_limit());
        const int64_t warning = due(kit.last_activity_tick, idle_limit() - idle_warning);
        if (timeout < next)
            next = timeout;
        if (!kit.idle_warned && warning < next)
            next = warning;
    }
    const uint32_t settle = caller_keys_due_ticks();
    if (settle != UINT32_MAX && int64_t{now} + settle < next)
        next = int64_t{now} + settle;
    wait_for_input(next > now ? static_cast<uint32_t>(next - now) : 0);
}

} // namespace doorkit

void door_kernel()
{
    if (kit.kernel_busy)
        return;
    kit.kernel_busy = 1;
    // One reading of the clock serves the whole poll.
    const uint32_t now = clock_ticks();

    fossil_line_status status{};
    if (s.baud_rate != 0) {
        status = fossil_status(s.port);
        kit.line_full = !status.room;
        if (!status.carrier) {
            doorkit::kit.end_reason = "carrier lost";
            door_shutdown(door_exit::carrier_lost, 0);
        }
    }
    // The system's request to end (the BBS's hang-up signal) ends a local session too.
    if (dos_end_requested()) {
        doorkit::kit.end_reason = "the system asked the door to end (hang-up signal)";
        door_shutdown(door_exit::carrier_lost, 0);
    }
    check_inactivity(now);
    charge_minute(now);

    bool refresh_now = false;
    if (console_key_waiting() != 0) {
        const uint16_t key = console_take_key();
        kit.last_activity_tick = now;
        refresh_now = local_key(key);
        // A hotkey may have run chat, a shell or the door's own code, which read the line.
        if (s.baud_rate != 0)
            status = fossil_status(s.port);
    }
    keep_status_line(refresh_now, now);

    if (s.baud_rate != 0) {
        take_caller_bytes(status, now);
        caller_keys_settle();
    }

    if (s.status_minutes < 1 || s.time_left < 1) {
        door_send_string(text_time_up);
        doorkit::kit.end_reason = "time used up";
        door_shutdown(door_exit::time_up, 0);
    }
    kit.kernel_busy = 0;
}

void door_kernel_wait() { kernel_wait_at_most(UINT32_MAX); }
