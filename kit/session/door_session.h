// The kit's one session record, shared by the kit and the application, and the kit state
// that several parts of the kit share.
#pragma once
#include <cstdint>

// Codes of `info_file_type`: which caller information file start-up read.
enum : uint8_t {
    info_dorinfo = 0,
    info_exitinfo = 1,          // EXITINFO.BBS, the 476-byte record
    info_exitinfo_extended = 2, // EXITINFO.BBS, the record and its 1017-byte extension
    info_chain_txt = 3,
    info_sfdoors_dat = 4,
    info_callinfo_bbs = 5,
    info_door_sys_long = 6,     // first line: COM, the port digit, a colon
    info_door_sys_short = 7,
    info_door32_sys = 8,        // DOOR32.SYS, read only
    info_command_line = 9,      // none: a local session the command line asked for
};

constexpr int raw_line_count = 15; // lines a text format keeps verbatim for write-back
constexpr int raw_line_size = 81;  // one such line, its line feed and NUL included

// Texts are NUL-terminated within their field; a text field of N bytes holds N - 1 characters.
// Numbers the kit only carries between EXITINFO.BBS and the record are never interpreted.
struct door_session_record {
    char raw_lines[raw_line_count][raw_line_size]; // lines kept verbatim, slots per format
    char info_path[60];          // directory of the caller information files; "" = current
    int8_t port;                 // FOSSIL port, 0 for COM1; -1 for COM0
    uint32_t baud_rate;          // connect speed as the file gave it; 0 = local, no FOSSIL call
    char system_name[40];        // the BBS's name
    char sysop_name[40];         // sysop's first and last name, one blank between
    uint32_t system_calls;       // carried
    char last_caller[36];        // carried
    char timelog_start[9];       // carried
    uint16_t timelog_busy[31];   // carried: 24 by hour of day, then 7 by day of week
    char user_name[36];          // the caller, in the kit's name form from text files
    char location[26];           // where the caller calls from
    char password[16];           // the caller's password
    char data_phone[13];         // data or business phone
    char home_phone[13];         // home or voice phone
    char last_time[6];           // carried
    char last_date[9];           // date of the caller's last call
    uint8_t user_attributes;     // bit 1 (value 2): the caller's screen may be cleared
    uint16_t credit;             // carried
    uint16_t pending;            // carried
    uint16_t messages_posted;    // carried
    uint16_t last_read;          // carried
    uint16_t security_level;     // shown unsigned; lock-out sets 0
    uint16_t times_called;       // calls by this caller
    int16_t uploads;
    int16_t downloads;
    int16_t upload_kb;
    int16_t download_kb;
    int16_t today_kb;            // kilobytes downloaded today
    uint16_t elapsed;            // carried
    int16_t screen_length;       // lines on the caller's screen
    uint8_t user_attributes2;    // bit 1 (value 2) is the AVATAR flag when EXITINFO.BBS was read
    uint8_t event_status;        // carried
    char event_start[6];         // carried
    uint8_t event_data[3];       // carried
    char event_last_run[9];      // carried
    uint8_t mail_flags[2];       // carried
    char login_time[6];          // carried
    char login_date[9];          // carried
    int16_t time_left;           // minutes; charged each minute, the session ends at 0
    char exit_text_453[6];       // carried
    char exit_text_459[16];      // carried
    uint8_t wants_chat;          // the caller asked for a chat; cleared when one starts
    uint8_t ansi;                // the caller's terminal takes ANSI codes
    uint16_t ext_word;           // carried
    char ext_texts[50][9];       // carried
    uint8_t ext_byte;            // carried
    char alias[36];              // the caller's alias
    char ext_text80[81];         // carried
    char ext_date_a[9];          // carried
    uint8_t ext_bytes25[25];     // carried
    char ext_date_b[9];          // carried
    char expiry_date[9];         // the caller's expiry date
    int8_t screen_width;         // columns on the caller's screen
    uint8_t sfdoors_flag_21;     // carried
    uint8_t sn_flag;             // shown as "[SN]"; Alt-N toggles it
    uint8_t ext_flag_c;          // carried
    char ext_texts40[5][41];     // carried
    uint8_t ext_bytes3[3];       // carried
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
    uint8_t info_file_type;      // which file start-up read: the info_ codes above
    uint8_t dorinfo_node;        // x of DORINFOx.DEF; outside 1 to 9 means 1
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
    int16_t status_minutes;      // minutes on the status line; moves with time_left
};

extern door_session_record door_session;

constexpr int info_line_size = 256;           // a bounded read takes at most 254 characters
constexpr int exitinfo_record_size = 476;
constexpr int exitinfo_extension_size = 1017;

extern uint8_t door_started;                  // start-up has begun; set first by door_start
extern char info_line[info_line_size];        // line buffer of the text formats
extern uint8_t exitinfo_image[exitinfo_record_size];        // the record exactly as read
extern uint8_t exitinfo_ext_image[exitinfo_extension_size]; // the extension exactly as read
extern int16_t chain_flag_12;                 // two CHAIN.TXT values kept for write-back
extern int16_t chain_flag_13;
// The caller information file's speed line held no number, so the line's speed is unknown:
// start-up refuses it once the driver is there.
extern uint8_t speed_unreadable;

// Prepares the kit for this run's caller; only the first call does anything.
void door_start();
// Writes the caller information back, releases the line, restores the screen and ends the
// program with the low 8 bits of `exit_code`; a nonzero `hang_up` drops the line first.
[[noreturn]] void door_shutdown(int16_t exit_code, uint8_t hang_up);
