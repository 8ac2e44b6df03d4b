// What the caller's terminal is: its character set, its screen size and whether it takes ANSI,
// from the sysop's settings, the drop file, the line's telnet answers and, when asked, the
// terminal's own answers to cursor reports.
#include "kit/io/door_terminal.h"

#include <cstdio>
#include <cstring>

#include "doorkit/door.h"
#include "kit/io/door_charset.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/session/kit_state.h"
#include "kit/supervisor/door_kernel.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fossil.h"
#include "platform/fossil_terminal.h"
#include "platform/wait.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr int16_t default_columns = 80;
constexpr int16_t default_rows = 24;
constexpr int widest = 127;  // screen_width is one signed byte
constexpr int tallest = 999; // what the size detection can tell
// How long start-up waits for a telnet client's terminal type and window size: a client
// answers at once, but one that was asked before (by the BBS, on the same connection) may not
// answer again.
constexpr uint32_t telnet_answer_ticks = 5; // about a quarter of a second
constexpr uint32_t detect_ticks = 18;       // about a second: the most the detection waits
constexpr int report_most = 12;             // ESC [ 9999 ; 9999 R

// What a terminal type tells. A BBS terminal takes code page 437; the xterm family takes ANSI
// but its character set is the user's choice, which only a detection can tell.
enum class charset_told : int8_t { cp437, unknown };
struct terminal_kind {
    const char* prefix; // of the name, blind to case
    bool ansi;
    charset_told charset;
};
constexpr terminal_kind terminal_kinds[] = {
    {"syncterm", true, charset_told::cp437},  {"ansi-bbs", true, charset_told::cp437},
    {"netrunner", true, charset_told::cp437}, {"pcansi", true, charset_told::cp437},
    {"cterm", true, charset_told::cp437},     {"ansi", true, charset_told::unknown},
    {"xterm", true, charset_told::unknown},   {"putty", true, charset_told::unknown},
    {"rxvt", true, charset_told::unknown},    {"screen", true, charset_told::unknown},
    {"tmux", true, charset_told::unknown},    {"linux", true, charset_told::unknown},
    {"vt100", true, charset_told::unknown},   {"vt102", true, charset_told::unknown},
    {"vt220", true, charset_told::unknown},   {"vt320", true, charset_told::unknown},
    {"konsole", true, charset_told::unknown}, {"alacritty", true, charset_told::unknown},
    {"kitty", true, charset_told::unknown},   {"foot", true, charset_told::unknown},
    {"wezterm", true, charset_told::unknown}, {"iterm", true, charset_told::unknown},
    {"cygwin", true, charset_told::unknown},  {"st-", true, charset_told::unknown},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_blind(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
        if (lower(*text) != *prefix)
            return false;
    return true;
}

bool contains_blind(const char* text, const char* part)
{
    for (; *text != '\0'; ++text)
        if (starts_blind(text, part))
            return true;
    return false;
}

bool same_blind(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

void take_type(const char* type)
{
    door_session_record& s = door_session;
    if (type[0] == '\0')
        return;
    // A name that says its character set ("xterm-utf8") is the clearest answer there is.
    if (contains_blind(type, "utf-8") || contains_blind(type, "utf8"))
        s.utf8 = 1;
    for (const terminal_kind& kind : terminal_kinds) {
        if (!starts_blind(type, kind.prefix))
            continue;
        if (kind.ansi && !s.avatar)
            s.ansi = 1;
        if (kind.charset == charset_told::cp437)
            s.utf8 = 0;
        return;
    }
}

void take_size(int columns, int rows)
{
    door_session_record& s = door_session;
    if (columns <= 0 || rows <= 0)
        return;
    s.screen_width = static_cast<int8_t>(columns < widest ? columns : widest);
    s.screen_length = static_cast<int16_t>(rows < tallest ? rows : tallest);
    kit.terminal_columns_set = s.screen_width;
    kit.terminal_rows_set = s.screen_length;
}

// What the line has been told; false when it cannot ask.
bool line_answers(fossil_terminal_info& info)
{
    info = fossil_terminal_info{};
    return door_session.baud_rate != 0 && fossil_terminal(door_session.port, info);
}

// The sysop's setting for every caller, for hosts that cannot add an argument.
void take_charset_setting()
{
    const char* charset = dos_getenv("DOOR_CHARSET");
    if (kit.command_line_utf8)
        door_session.utf8 = 1;
    else if (charset != nullptr && (same_blind(charset, "utf-8") || same_blind(charset, "utf8")))
        door_session.utf8 = 1;
    else if (charset != nullptr && (same_blind(charset, "cp437") || same_blind(charset, "ibm437")))
        door_session.utf8 = 0;
}

bool detect_asked()
{
    const char* detect = dos_getenv("DOOR_DETECT");
    return kit.command_line_detect || (detect != nullptr && std::strcmp(detect, "1") == 0);
}

// Waits at most `ticks` for the line. A sysop's key stays for the poll after this, and would
// end every wait for input at once: while one waits, the line is looked at a tick at a time.
void wait_for_line(uint32_t ticks)
{
    if (console_key_waiting() != 0)
        wait_ticks(1);
    else
        wait_for_input(ticks);
}

// --- the terminal's cursor reports ---

struct cursor_report {
    int row, column;
};

// ESC [ row ; column R at the front of `held`: 0 complete, 1 may become one, -1 is none.
int match_report(const uint8_t* held, int count, cursor_report& report)
{
    int numbers[2] = {0, 0}, which = 0, digits = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = held[i];
        if (i == 0) {
            if (byte != 0x1B)
                return -1;
        } else if (i == 1) {
            if (byte != '[')
                return -1;
        } else if (byte >= '0' && byte <= '9' && digits < 4) {
            numbers[which] = numbers[which] * 10 + (byte - '0');
            ++digits;
        } else if (byte == ';' && which == 0 && digits > 0) {
            which = 1;
            digits = 0;
        } else if (byte == 'R' && which == 1 && digits > 0) {
            report = cursor_report{numbers[0], numbers[1]};
            return 0;
        } else {
            return -1;
        }
    }
    return 1;
}

// The caller's own bytes that came with the reports go where the poll puts them.
void typed(const uint8_t* bytes, int count)
{
    if (!door_session.remote_keyboard)
        return;
    for (int i = 0; i < count; ++i)
        door_take_caller_byte(bytes[i]);
}

// Reads the line until a cursor report comes or `start` + `ticks` has passed. The report's
// bytes never reach the ring; whatever else comes does, as typing.
bool read_report(uint32_t start, uint32_t ticks, cursor_report& report)
{
    const int8_t port = door_session.port;
    uint8_t held[report_most];
    int count = 0;
    for (;;) {
        const uint32_t passed = clock_ticks() - start;
        const fossil_line_status status = fossil_status(port);
        if (!status.carrier || passed >= ticks)
            return false; // a report cut short is dropped with it
        if (!status.data_waiting) {
            wait_for_line(ticks - passed);
            continue;
        }
        held[count++] = fossil_receive(port);
        const int found = match_report(held, count, report);
        if (found == 0)
            return true;
        if (found == 1 && count < report_most)
            continue;
        // Not a report: what came before a new Esc is the caller's.
        const int keep = held[count - 1] == 0x1B && count > 1 ? 1 : 0;
        typed(held, count - keep);
        held[0] = held[count - 1];
        count = keep;
    }
}

// The questions go out as a poll's own text does: no poll runs, so that none takes the
// answers into the ring.
void send_codes(const char* codes)
{
    const uint8_t busy = kit.kernel_busy;
    kit.kernel_busy = 1;
    door_send_as_is(codes, std::strlen(codes), false);
    kit.kernel_busy = busy;
}

} // namespace

void terminal_start()
{
    door_session_record& s = door_session;
    take_charset_setting();
    kit.file_columns = s.screen_width;
    kit.file_rows = s.screen_length;
    if (s.screen_width <= 0)
        s.screen_width = default_columns;
    if (s.screen_length <= 0)
        s.screen_length = default_rows;
    kit.terminal_columns_set = s.screen_width;
    kit.terminal_rows_set = s.screen_length;

    fossil_terminal_info info{};
    if (line_answers(info)) {
        const uint32_t start = clock_ticks();
        while (info.answers_open && clock_ticks() - start < telnet_answer_ticks) {
            wait_for_line(1);
            line_answers(info);
        }
        take_type(info.type);
        std::memcpy(kit.terminal_type, info.type, sizeof kit.terminal_type);
        take_size(info.columns, info.rows);
    }
    if (detect_asked())
        door_detect_terminal();
}

void terminal_before_write_back()
{
    // The sizes the kit found are the session's: the file keeps the BBS's own, unless the door
    // set others.
    door_session_record& s = door_session;
    if (s.screen_width == kit.terminal_columns_set)
        s.screen_width = kit.file_columns;
    if (s.screen_length == kit.terminal_rows_set)
        s.screen_length = kit.file_rows;
}

} // namespace doorkit

void door_read_screen_size()
{
    if (!kit.door_started)
        door_start();
    fossil_terminal_info info{};
    if (line_answers(info))
        take_size(info.columns, info.rows);
}

bool door_detect_terminal()
{
    if (!kit.door_started)
        door_start();
    door_session_record& s = door_session;
    if (s.baud_rate == 0)
        return false;
    const uint32_t start = clock_ticks();
    cursor_report at{};
    send_codes("\x1b[6n");
    if (!read_report(start, detect_ticks, at))
        return false;
    if (!s.avatar)
        s.ansi = 1;
    // The cursor stops at the screen's last row and column. A two-byte character moves it one
    // column on a terminal that takes UTF-8, two on one that shows each byte; it is shown at
    // the row's start, so that no wrap can hide the answer, and blanked again.
    char codes[96];
    std::snprintf(codes,
                  sizeof codes,
                  "\x1b[999;999H\x1b[6n\x1b[%d;1H\xC3\xA9\x1b[6n\x1b[%d;1H  \x1b[%d;%dH",
                  at.row,
                  at.row,
                  at.row,
                  at.column);
    send_codes(codes);
    cursor_report corner{}, after{};
    if (read_report(start, detect_ticks, corner))
        take_size(corner.column, corner.row);
    if (read_report(start, detect_ticks, after) && after.row == at.row) {
        if (after.column == 2)
            s.utf8 = 1;
        else if (after.column == 3)
            s.utf8 = 0;
    }
    return true;
}
