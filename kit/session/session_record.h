// The kit's one session record: what the kit and the application share about this call.
#pragma once
#include <cstdint>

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
    uint8_t info_file_type;      // which file start-up read: an info_ code of the formats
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
