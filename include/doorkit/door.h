// The door kit: the one header a door includes. Everything a door calls or reads is here:
// the session record, start-up and shutdown, output and colours, input, the poll, the status
// line, the sysop log, the hooks and the command line, exit codes, PC colours and BIOS key
// words. The kit's other names are its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

// The printf checks the compiler makes of door_printf and its kin: the C99 forms, which the kit
// formats on both platforms (on Windows too, where the compiler's plain printf means Microsoft's).
#if defined(__MINGW32__)
#define DOOR_PRINTF_LIKE(text, first) __attribute__((format(gnu_printf, text, first)))
#else
#define DOOR_PRINTF_LIKE(text, first) __attribute__((format(printf, text, first)))
#endif

// --- the session record ---

// Texts are NUL-terminated within their field; a text field of N bytes holds N - 1 characters.
struct door_session_record {
    static constexpr int path_size = 4096; // a directory as long as the system takes, and NUL

    char info_path[path_size]; // directory of the caller information files; "" = current
    int8_t port;               // FOSSIL port, 0 for COM1; -1 for COM0
    uint32_t baud_rate;        // connect speed as the file gave it; 0 = local, no FOSSIL call
    char system_name[40];      // the BBS's name
    char sysop_name[40];       // sysop's first and last name, one blank between
    char user_name[36];        // the caller, in the kit's name form from text files
    char location[26];         // where the caller calls from
    char password[16];         // the caller's password
    char data_phone[13];       // data or business phone
    char home_phone[13];       // home or voice phone
    char last_date[9];         // date of the caller's last call
    uint8_t user_attributes;   // bit 1 (value 2): the caller's screen may be cleared
    uint16_t security_level;   // shown unsigned; lock-out sets 0
    uint16_t times_called;     // calls by this caller
    int16_t uploads;
    int16_t downloads;
    int16_t upload_kb;
    int16_t download_kb;
    int16_t today_kb;            // kilobytes downloaded today
    int16_t screen_length;       // lines on the caller's screen
    uint8_t user_attributes2;    // bit 1 (value 2) is the AVATAR flag when EXITINFO.BBS was read
    int16_t time_left;           // minutes; charged each minute, the session ends at 0
    uint8_t wants_chat;          // the caller asked for a chat; cleared when one starts
    uint8_t ansi;                // the caller's terminal takes ANSI codes
    char alias[36];              // the caller's alias
    char expiry_date[9];         // the caller's expiry date
    int8_t screen_width;         // columns on the caller's screen
    uint8_t sn_flag;             // shown as "[SN]"; Alt-N toggles it
    uint8_t status_line;         // the status line shows its normal page; F9 clears, F1 sets
    uint8_t exitinfo_read;       // EXITINFO.BBS's record was read, so it is written back
    uint8_t exitinfo_extended;   // its extension was read too
    int16_t inactivity_timeout;  // seconds without a key before the session ends; 0 = never
    uint8_t clear_on_exit;       // shutdown clears the local screen
    uint8_t remote_keyboard;     // 1: the caller's bytes are taken; 0: thrown away
    uint8_t chat_sysop_colour;   // attribute of the sysop's typing in chat
    uint8_t chat_caller_colour;  // attribute of the caller's typing in chat
    const char* text_shell_wait; // sent before the DOS shell
    const char* text_shell_back; // sent after it
    const char* text_help_line;  // the F9 help line, 80 characters
    const char* text_chat_begin; // sent when the sysop starts a chat
    const char* text_chat_end;   // sent when the chat ends
    uint8_t avatar;              // the caller's terminal takes AVATAR codes
    uint8_t info_file_type;      // which file start-up read: a door_info code
    uint8_t dorinfo_node;        // x of DORINFOx.DEF; outside 1 to 9 means 1
    uint16_t node;               // from door_start on: -n, else the drop file's, else 1
    int16_t user_number;         // the caller's user record number
    char callsign[12];           // the caller's call sign
    char gender;                 // the caller's sex, one letter
    uint16_t hotkey_hangup;      // BIOS key words: scan code high, character low
    uint16_t hotkey_drop;
    uint16_t hotkey_shell;
    uint16_t hotkey_chat;
    uint16_t hotkey_sn;
    uint16_t hotkey_lockout;
    uint16_t hotkey_help;
    uint16_t hotkey_status;
    uint16_t hotkey_keyboard;
    uint16_t hotkey_more_time;
    uint16_t hotkey_less_time;
    int16_t status_minutes; // minutes on the status line; moves with time_left
    // The caller's terminal takes UTF-8: every byte 80h-FFh the kit sends goes out as the
    // UTF-8 of its code page 437 glyph, and what the caller types in UTF-8 comes into the
    // ring as its code page 437 byte ('?' for a character code page 437 lacks). The local
    // screen and every file stay code page 437. Set by -u or DOOR_CHARSET=utf-8, by the
    // terminal's answers, or by the door before door_start; an AVATAR caller's terminal
    // takes code page 437 whatever this says.
    uint8_t utf8;

    // What the kit only carries from a caller information file to its write-back, never
    // giving it a meaning: EXITINFO.BBS's fields no other part reads, SFDOORS.DAT's line 21,
    // and the text lines a format writes back as it read them.
    struct carried_part {
        static constexpr int raw_line_count = 15;      // text lines kept verbatim for write-back
        static constexpr int raw_line_size = 81;       // one, its line feed and NUL included
        char raw_lines[raw_line_count][raw_line_size]; // slots per format
        uint32_t system_calls;
        char last_caller[36];
        char timelog_start[9];
        uint16_t timelog_busy[31]; // 24 by hour of day, then 7 by day of week
        char last_time[6];
        uint16_t credit;
        uint16_t pending;
        uint16_t messages_posted;
        uint16_t last_read;
        uint16_t elapsed;
        uint8_t event_status;
        char event_start[6];
        uint8_t event_data[3];
        char event_last_run[9];
        uint8_t mail_flags[2];
        char login_time[6];
        char login_date[9];
        char exit_text_453[6];
        char exit_text_459[16];
        uint16_t ext_word;
        char ext_texts[50][9];
        uint8_t ext_byte;
        char ext_text80[81];
        char ext_date_a[9];
        uint8_t ext_bytes25[25];
        char ext_date_b[9];
        uint8_t sfdoors_flag_21;
        uint8_t ext_flag_c;
        char ext_texts40[5][41];
        uint8_t ext_bytes3[3];
    } carried;
};

// Codes of door_session.info_file_type: which caller information file start-up read. Stored
// files and doors rely on the values.
namespace door_info {
constexpr uint8_t dorinfo = 0;           // DORINFOx.DEF
constexpr uint8_t exitinfo = 1;          // EXITINFO.BBS, the 476-byte record
constexpr uint8_t exitinfo_extended = 2; // EXITINFO.BBS, the record and its 1017-byte extension
constexpr uint8_t chain_txt = 3;         // CHAIN.TXT
constexpr uint8_t sfdoors_dat = 4;       // SFDOORS.DAT
constexpr uint8_t callinfo_bbs = 5;      // CALLINFO.BBS
constexpr uint8_t door_sys_long = 6;     // DOOR.SYS, first line COM, the port digit, a colon
constexpr uint8_t door_sys_short = 7;    // DOOR.SYS, the five-line form
constexpr uint8_t door32_sys = 8;        // DOOR32.SYS, read only
constexpr uint8_t command_line = 9;      // none: a local session the command line asked for
} // namespace door_info

// The one session record: the BBS's values after door_start, the door's settings before it.
extern door_session_record door_session;

// --- start-up and shutdown ---

// Prepares the kit for this run's caller: reads the caller information file, prepares the
// screen and opens the line. Only the first call does anything; every input or output call
// makes it when the door has not. A file missing or invalid ends the program with 0.
void door_start();
// Writes the caller information back, releases the line, restores the screen and ends the
// program with the low 8 bits of `exit_code` (a door_exit code, or the door's own); with
// `hang_up` the line is dropped first. Never returns.
[[noreturn]] void door_shutdown(int16_t exit_code, bool hang_up = false);

// The exit codes, as the BBS reads them in the DOS errorlevel.
namespace door_exit {
constexpr int16_t normal = 0;       // the door ended; every start-up failure
constexpr int16_t carrier_lost = 1; // the caller hung up (also the line or the system ended)
constexpr int16_t hang_up = 2;      // the sysop hung up, or locked the caller out
constexpr int16_t time_up = 3;      // the caller's time is used up
constexpr int16_t inactivity = 4;   // no key for `inactivity_timeout` seconds
constexpr int16_t drop_to_bbs = 5;  // the sysop sent the caller back to the BBS
} // namespace door_exit

// --- output ---

// Sends `count` bytes to the caller, each also to the local screen when `local_echo` is set.
// Lines end with "\n\r"; a form feed (0Ch) clears the caller's screen.
void door_send(const char* bytes, size_t count, bool local_echo);
// The same for the bytes of a string view, a std::string's included.
inline void door_send(std::string_view bytes, bool local_echo = true)
{
    door_send(bytes.data(), bytes.size(), local_echo);
}
// What was sent so far goes out to the caller now, without waiting for the caller to take it;
// otherwise it goes at the next wait for a key, or within 5 ms. For a door that works on after
// a prompt before it reads the answer (the next page made ready while the caller reads).
void door_send_now();
// Sends a NUL-terminated text to the caller and the local screen.
void door_send_string(const char* text);
// The same for the bytes of a string view, NULs among them.
inline void door_send_string(std::string_view text) { door_send(text.data(), text.size(), true); }
// Formats as printf does into the kit's buffer and sends the result: at most 254 characters,
// a longer text is cut there. door_send_formatted sends a text of any length.
void door_printf(const char* format, ...) DOOR_PRINTF_LIKE(1, 2);
// Formats as printf does and sends all of it, however long, a piece at a time: the format's
// text as it stands, then each directive's value (a %s's string whole, any other at most 254
// characters before its padding). A %n is taken and written nowhere.
void door_send_formatted(const char* format, ...) DOOR_PRINTF_LIKE(1, 2);
// Clears the caller's screen and the local window, when the caller allows it.
void door_clear_screen();
// Sets a PC text attribute (door_colour) on both screens, sent as ANSI or AVATAR codes when
// the caller's terminal takes them; the attribute already set sends nothing.
void door_set_colour(uint8_t attribute);

// The caller's screen beyond plain text: the cursor, clearing a line, runs of one character,
// screens from files and text with colour codes; each as the caller's terminal takes it and
// shown the same on the local screen.
enum door_direction : uint8_t { door_up, door_down, door_left, door_right };

// Puts the cursor at `row`, `column` (from 1), held to the caller's screen: screen_width
// columns (80 when the drop file gave none) and screen_length rows, at least 25. ANSI and
// AVATAR callers only.
void door_set_cursor(int row, int column);
// Blanks the rest of the cursor's row in the current colour; ANSI and AVATAR callers only.
void door_clear_eol();
// Moves the cursor `count` places up, down, left or right; ANSI and AVATAR callers only.
void door_cursor_move(door_direction direction, int count);
// Sends `character` `count` times; to an AVATAR caller as one repeat code per 255.
void door_repeat(char character, int count);
// Sends the screen `name`.avt, .ans or .asc, as the caller's terminal takes them, up to a
// Ctrl-Z; with `key_stops`, a key from either side ends it early and stays to be read. False,
// and nothing sent, when there is no such file.
bool door_send_file(const char* name, bool key_stops = false);
// Sends `text` with pipe codes: |00 to |15 a foreground colour, |16 to |23 a background one.
void door_print_coded(const char* text);
void door_print_coded(std::string_view text);

// The lines a box is drawn in.
enum class door_box_style : uint8_t { single_line, double_line };

// Draws a box from `top`, `left` to `bottom`, `right` (its corners, from 1, held to the
// caller's screen) in `attribute`, its inside blanked: a window the door writes in, the cursor
// left at its first place inside. ANSI and AVATAR callers get code page 437's line characters;
// a plain caller, whose cursor cannot be moved, gets the box in ASCII where the cursor is,
// indented to `left`, and the cursor below it. Nothing for a box less than 2 by 2.
void door_draw_box(int top,
                   int left,
                   int bottom,
                   int right,
                   uint8_t attribute,
                   door_box_style style = door_box_style::single_line);

// PC text attributes: bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7 blink.
namespace door_colour {
constexpr uint8_t black = 0, blue = 1, green = 2, cyan = 3;
constexpr uint8_t red = 4, magenta = 5, brown = 6, light_grey = 7;
constexpr uint8_t dark_grey = 8, light_blue = 9, light_green = 10;
constexpr uint8_t light_cyan = 11, light_red = 12, light_magenta = 13;
constexpr uint8_t yellow = 14, white = 15;

constexpr uint8_t foreground_bits = 0x07;
constexpr uint8_t bright = 0x08;
constexpr uint8_t background_bits = 0x70;
constexpr uint8_t blink = 0x80;

// A background is one of the eight dark colours: a bright one loses its bright bit, which
// in that place would be the blink bit.
constexpr uint8_t on(uint8_t foreground, uint8_t background)
{
    return static_cast<uint8_t>((background & 0x07) << 4 | (foreground & 0x0F));
}
constexpr uint8_t blinking(uint8_t attribute) { return static_cast<uint8_t>(attribute | blink); }
constexpr uint8_t background_of(uint8_t attribute)
{
    return static_cast<uint8_t>((attribute & background_bits) >> 4);
}
} // namespace door_colour

// --- input ---

// The oldest byte typed ahead, by the caller or the sysop, or 0 when none waits.
uint8_t door_pop_key();
// The oldest byte after one poll, or 0; with `wait`, polls until a byte other than 0 comes.
uint8_t door_get_key(bool wait);
// Reads a line of at most `max_length` characters from `lowest` to `highest` into `buffer`,
// which holds max_length + 1 bytes, echoing what it takes; Enter ends it, Backspace takes one
// back.
void door_input_str(char* buffer, int max_length, uint8_t lowest, uint8_t highest);
// Throws away what was typed ahead, in the kit and in the driver.
void door_clear_input();
// Pauses for between seconds - 1 and `seconds` seconds, without polling.
void door_sleep(int seconds);
// The next key from either side, in the order they came, as a door_key word: the sysop's keys
// as the keyboard gives them, the caller's cursor and function keys decoded from what his
// terminal sends (door_key::up for Esc [ A), and a plain byte as its door_key::of word (DEL,
// which terminals send for Backspace, as door_key::backspace). A lone Esc from the caller is
// door_key::escape once nothing follows it for a tenth of a second. Waits, polling; 0 only
// where no key can come (from the door's exit or hotkey hook).
uint16_t door_read_key();
// door_read_key that waits at most `milliseconds`: 0 when the time is up first (and at once
// for 0 or less, after one poll).
uint16_t door_wait_key(int32_t milliseconds);
// Milliseconds of a monotonic clock from some start, for timing a door's own waits; the
// simulated platform's clock in a scenario.
int64_t door_now();
// A local date and time.
struct door_date_time {
    uint16_t year;
    uint8_t month, day; // from 1
    uint8_t hour, minute, second;
};
// The local date and time now; in a scenario, the one the scenario runs at.
door_date_time door_local_time();
// Waits for one of `keys`, blind to case, and returns it as `keys` spells it; a key that is
// none of them (a cursor key) is passed over. 0 for no keys, or where no key can come.
char door_get_answer(const char* keys);

// What door_edit_str ended with. The values are the bytes of Enter and Esc, which older
// doors compare with.
namespace door_edit_result {
enum value : uint8_t {
    done = 13,     // Enter: the text is the caller's
    cancelled = 27 // Esc, or no key can come: the default is back
};
} // namespace door_edit_result

// Edits `text` (a buffer of max_length + 1 bytes, its contents the default) in a field
// `width` columns wide that scrolls; only characters in `allowed` (any shown one when
// nullptr) are taken, each shown as `mask` when it is not 0. Left, Right, Home and End move
// in the text, typing inserts at the cursor, Backspace and Delete take the character before
// and under it, Ctrl-Y empties it; other keys are passed over.
door_edit_result::value
door_edit_str(char* text, int max_length, int width, const char* allowed, char mask);

// One choice of door_menu.
struct door_menu_item {
    const char* text; // as shown
    char hotkey;      // chooses it at once, blind to case; 0: none
};
// What door_menu returns when no choice was made.
namespace door_menu_result {
constexpr int cancelled = -1; // the caller or the sysop pressed Esc
constexpr int lost = -2;      // no key can come (called from the door's exit or hotkey hook)
} // namespace door_menu_result
// Shows `count` choices, one a line from the start of the cursor's line, and returns the
// index of the one taken. ANSI and AVATAR callers get a lightbar: the choice at `first` shown
// in `highlight`, the others in the colour set before, moved with Up, Down, Home and End and
// taken with Enter. Other callers get a numbered list and answer with the number (Enter
// after it when there are ten or more). A hotkey takes its choice in either form. The cursor
// ends on the line below the menu.
int door_menu(const door_menu_item* items,
              int count,
              int first = 0,
              uint8_t highlight = door_colour::on(door_colour::black, door_colour::light_grey));

// --- the caller's terminal ---

// Takes door_session.screen_width and screen_length again from what the line has been told
// since (a telnet client tells its window's size again whenever it changes). The size is
// the terminal's where the line or a detection told it, else the caller information file's,
// else 80 x 24; never 0, and at most 127 columns.
void door_read_screen_size();
// Asks the caller's terminal what it is: whether it takes ANSI (it answers a cursor report),
// its screen size and whether it takes UTF-8, and sets door_session's ansi, screen_width,
// screen_length and utf8 from the answers. Waits about a second at most and gives up
// quietly on a terminal that does not answer; false then. The answers never reach the ring;
// what the caller types meanwhile does. The kit makes it at start-up when the sysop asks
// (-a, DOOR_DETECT=1).
bool door_detect_terminal();

// What the caller answered at the "more" prompt.
enum class door_more_result : uint8_t {
    go_on, // Enter, Y or the space bar: the next page; or C: the rest without asking again
    stop,  // N, Q, S or Esc (or no key can come): the door stops sending the text
};

// Pages a long text: call after each line sent. When the lines since the last page fill the
// caller's screen (screen_length - 1 of them, the prompt's row kept), it asks
// "More: Enter goes on, N stops, C goes on without asking" and takes the caller's answer off
// the screen again. A new text, and door_clear_screen, start the count afresh.
door_more_result door_more();
// Starts the count of a new text, for a door that pages one without clearing the screen.
void door_more_start();

// --- the supervisor ---

// Runs one poll: carrier, inactivity, the minute charge, one local key (a sysop hotkey is
// acted on), the status line, the caller's bytes, time used up. Every input and output call
// runs it; a door that computes for long without either may call it. It may end the session.
void door_kernel();
// Blocks until input arrives or the next poll has something to do on its own (a warning, a
// timeout, a minute to charge, a status refresh), so that a door waiting between polls of
// its own uses no CPU.
void door_kernel_wait();
// Draws the status line's normal page in rows 24 and 25 of the local screen; nothing while
// door_session.status_line is clear. A door sets status_line to 1 before door_start to have
// it from the start.
void door_status_line();

// --- the sysop log, named by DOOR_LOG or -l: one line per event, shared by every node ---

// Appends one line to the sysop log: the date and time, the node, then the text formatted as
// printf does. Nothing when no log is named.
void door_log(const char* format, ...) DOOR_PRINTF_LIKE(1, 2);

// --- the door's own data file, shared by every node ---

// What door_data_read and door_data_update did with the door's file.
enum class door_data_result : uint8_t {
    done,      // read, or replaced, whole; a file that is not there yet reads as 0 bytes
    unchanged, // the change answered false: the file is as it was
    too_large, // the file holds more than the buffer: nothing read, nothing changed
    failed,    // the file or its lock could not be used (no such directory, no permission)
};

// Reads the whole of the door's file `name` (a path of the door's, not the node's) into
// `buffer`, `size` bytes, under a shared lock; `length` gets its bytes. A file another node
// replaces meanwhile is read either all old or all new, never half of each.
door_data_result door_data_read(const char* name, char* buffer, size_t size, size_t& length);
// Changes the door's file `name` under an exclusive lock, so that two nodes never both change
// it from what they read before the other wrote: reads it whole into `buffer` as door_data_read
// does, hands `change` the bytes, their length and `size`, and when it answers true writes the
// `length` bytes it left through a temporary file beside `name` that then takes its place
// (false: unchanged). A write that fails leaves the file as it was. The lock is held while `change`
// runs: it should neither talk to the caller nor wait.
door_data_result
door_data_update(const char* name,
                 char* buffer,
                 size_t size,
                 bool (*change)(char* data, size_t& length, size_t size, void* context),
                 void* context);
// The same with any function object, a lambda with captures included.
template <class Change>
door_data_result door_data_update(const char* name, char* buffer, size_t size, Change&& change)
{
    std::decay_t<Change> call(std::forward<Change>(change));
    return door_data_update(
        name,
        buffer,
        size,
        [](char* data, size_t& length, size_t most, void* context) -> bool {
            return (*static_cast<decltype(&call)>(context))(data, length, most);
        },
        &call);
}

// --- what the door has the kit call, each nullptr (or 0) unless the door sets it ---

// Called once, before the session ends for any reason, with the exit code: for the door to
// save its own data. What it sends still goes out, but no poll runs and no key comes.
extern void (*&door_on_exit)(int16_t exit_code);
// Called at each time-left warning with the minutes left; true when the door has said it
// itself, and the kit's own text is left out.
extern bool (*&door_on_time_warning)(int minutes);
// Called at the inactivity warning with the seconds left before the session ends; true when
// the door has said it itself, and the kit's own text is left out.
extern bool (*&door_on_idle_warning)(int seconds);
// The door's own sysop hotkey, a door_key word (0: none), tested after the kit's; its action
// runs inside the poll, so what it sends goes out but no key comes while it runs.
extern uint16_t& door_sysop_key;
extern void (*&door_on_sysop_key)();

// Called when the sysop's chat or shell hands the caller's screen back, after their closing
// text and with the door's colour set again, for the door to draw its screen again; unset, the
// screen and the colour are left as they left them. It runs inside the poll, so what it sends
// goes out but no key comes while it runs.
extern void (*&door_on_screen_back)();

// --- the command line: where the drop file is, the node, a local session with no drop file,
// and the door's own options beside the kit's ---

// What the door's option hook answers for an argument, each answer named here:
// door_option_result::unknown, alone, with_value, needs("a file name"), refused("...").
struct door_option_result {
    uint8_t taken; // arguments the door took: 0 none, 1 the option alone, 2 its value too
    const char* value_needed; // refused: what its value must be: "DoorKit: -p needs a file name."
    const char* refusal;      // refused: the door's own text, said as it stands

    static const door_option_result unknown;    // not the door's: "unknown option"
    static const door_option_result alone;      // the option, without a value
    static const door_option_result with_value; // the option and the next argument
    // The door knows the option but its value is missing or wrong: `what` it must be.
    static constexpr door_option_result needs(const char* what) { return {0, what, nullptr}; }
    // The door knows the option and refuses it with its own text.
    static constexpr door_option_result refused(const char* text) { return {0, nullptr, text}; }
};
inline constexpr door_option_result door_option_result::unknown{0, nullptr, nullptr};
inline constexpr door_option_result door_option_result::alone{1, nullptr, nullptr};
inline constexpr door_option_result door_option_result::with_value{2, nullptr, nullptr};

// The door's own options: called for each argument the kit does not know, with the one after
// it (nullptr when there is none). A refusal, like an unknown option, is said on the sysop's
// output with the usage text, and the program ends with 0. A hook of the older form, which
// returns 0, 1 or 2 for unknown, alone and with_value, may be set as well.
struct door_option_hook {
    door_option_result (*named)(const char* option, const char* next) = nullptr;
    int (*numbered)(const char* option, const char* next) = nullptr; // the older form
    door_option_hook& operator=(door_option_result (*hook)(const char*, const char*))
    {
        named = hook;
        numbered = nullptr;
        return *this;
    }
    door_option_hook& operator=(int (*hook)(const char*, const char*))
    {
        named = nullptr;
        numbered = hook;
        return *this;
    }
    door_option_hook& operator=(std::nullptr_t)
    {
        named = nullptr;
        numbered = nullptr;
        return *this;
    }
};
extern door_option_hook& door_on_option;
// Lines the door adds to the usage text, each ending in a line feed; nullptr for none.
extern const char*& door_options_usage;
// Reads the command line before the first kit call. -h and --help show the usage text and
// end the program; an option nobody knows, or a value refused, does so after saying why.
void door_parse_options(int argc, char* argv[]);

// BIOS key words, as the local keyboard gives keys and as door_session's hotkey fields hold
// them: scan code high, character low.
namespace door_key {
constexpr uint16_t word(uint8_t scan_code, uint8_t character)
{
    return static_cast<uint16_t>(scan_code << 8 | character);
}
constexpr uint8_t character(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

// The PC scan code of each ASCII byte on a US keyboard.
// Control bytes carry the scan code of their letter (Ctrl-A is 1E01h).
inline constexpr uint8_t scan_codes[128] = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

// The key word of an ASCII byte typed on a US keyboard: of('a') is 1E61h.
constexpr uint16_t of(char character)
{
    const auto byte = static_cast<uint8_t>(static_cast<uint8_t>(character) & 0x7F);
    return word(scan_codes[byte], byte);
}

// A key typed with Alt gives its scan code and no character; not so the top row's digits,
// minus and equals (alt_1 to alt_equals).
constexpr uint16_t alt_of(char character)
{
    return word(scan_codes[static_cast<uint8_t>(character) & 0x7F], 0);
}

constexpr uint16_t escape = 0x011B, enter = 0x1C0D, backspace = 0x0E08;
constexpr uint16_t tab = 0x0F09, shift_tab = 0x0F00, space = 0x3920;
constexpr uint16_t alt_enter = 0x1C00, alt_backspace = 0x0E00;

constexpr uint16_t alt_a = alt_of('a'), alt_b = alt_of('b');
constexpr uint16_t alt_c = alt_of('c'), alt_d = alt_of('d');
constexpr uint16_t alt_e = alt_of('e'), alt_f = alt_of('f');
constexpr uint16_t alt_g = alt_of('g'), alt_h = alt_of('h');
constexpr uint16_t alt_i = alt_of('i'), alt_j = alt_of('j');
constexpr uint16_t alt_k = alt_of('k'), alt_l = alt_of('l');
constexpr uint16_t alt_m = alt_of('m'), alt_n = alt_of('n');
constexpr uint16_t alt_o = alt_of('o'), alt_p = alt_of('p');
constexpr uint16_t alt_q = alt_of('q'), alt_r = alt_of('r');
constexpr uint16_t alt_s = alt_of('s'), alt_t = alt_of('t');
constexpr uint16_t alt_u = alt_of('u'), alt_v = alt_of('v');
constexpr uint16_t alt_w = alt_of('w'), alt_x = alt_of('x');
constexpr uint16_t alt_y = alt_of('y'), alt_z = alt_of('z');

// The top row has scan codes of its own under Alt, from 78h for Alt-1 on.
constexpr uint16_t alt_1 = 0x7800, alt_2 = 0x7900, alt_3 = 0x7A00, alt_4 = 0x7B00;
constexpr uint16_t alt_5 = 0x7C00, alt_6 = 0x7D00, alt_7 = 0x7E00, alt_8 = 0x7F00;
constexpr uint16_t alt_9 = 0x8000, alt_0 = 0x8100, alt_minus = 0x8200;
constexpr uint16_t alt_equals = 0x8300;

constexpr uint16_t f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00;
constexpr uint16_t f5 = 0x3F00, f6 = 0x4000, f7 = 0x4100, f8 = 0x4200;
constexpr uint16_t f9 = 0x4300, f10 = 0x4400, f11 = 0x8500, f12 = 0x8600;

constexpr uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
constexpr uint16_t home = 0x4700, end = 0x4F00, page_up = 0x4900;
constexpr uint16_t page_down = 0x5100, insert = 0x5200, del = 0x5300;
} // namespace door_key

#undef DOOR_PRINTF_LIKE
