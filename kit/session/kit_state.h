// Every variable of the kit but the door's session record (doorkit/door.h), in one record with
// the value it has when the program is loaded, so that putting the kit back as it was is one
// assignment. The kit and its tests write each as kit.x; a buffer that holds nothing from one
// call to the next lives in the function that fills it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "doorkit/door.h"
#include "kit/io/key_sequences.h"
#include "platform/console.h"
#include "platform/fossil_terminal.h"

namespace doorkit {

constexpr int raw_line_count = door_session_record::carried_part::raw_line_count;
constexpr int raw_line_size = door_session_record::carried_part::raw_line_size;

constexpr int info_line_size = 256; // a bounded read takes at most 254 characters
constexpr int info_name_size = 80;  // a caller information file's name
// door_join_path's result: the directory, a separator and a file's name.
constexpr int joined_path_size = door_session_record::path_size + info_name_size;
constexpr int exitinfo_record_size = 476;
constexpr int exitinfo_extension_size = 1017;

constexpr uint8_t no_colour = 0xFF;      // current_colour before any colour was set
constexpr int colour_sequence_size = 40; // room for the longest colour sequence
constexpr int input_ring_size = 64;      // one slot stays free, so 63 bytes wait at most

constexpr int chat_word_max = 70;  // longest word that wraps; more is not kept
constexpr int log_path_size = 256; // the sysop log's name: at most 255 characters
constexpr int log_note_size = 160; // a cause or a result kept for a later log line

constexpr int screen_file_chunk = 256; // bytes of a screen file sent per send
constexpr int edit_field_most = 255;   // the longest text door_edit_str edits
constexpr int box_row_size = 256;      // one row of a box: its place is one byte
constexpr int option_text_size = 160;  // one line of the usage text or of a refusal
constexpr int program_name_most = 32;  // characters of the program's name in the usage

struct info_format;

struct kit_state {
    // Start-up.
    uint8_t door_started = 0;         // start-up has begun; set first by door_start
    char info_line[info_line_size]{}; // line buffer of the text formats
    size_t info_line_length = 0; // bytes info_read_line last read, line feed included; NULs count
    uint8_t info_first_line_next = 0;     // the file just opened has had no line read yet
    char joined_path[joined_path_size]{}; // door_join_path's result

    // The caller information formats.
    uint8_t dorinfo_node_named = 0; // the door named its node (1 to 9) before start-up
    int64_t dorinfo_lone_node = 0; // the node of the one DORINFOx.DEF found; 0 for a letter
    int64_t file_node = 0;         // the node the drop file names; 0 where it names none
    uint8_t exitinfo_image[exitinfo_record_size]{};        // the record exactly as read
    uint8_t exitinfo_ext_image[exitinfo_extension_size]{}; // the extension exactly as read
    int16_t chain_flag_12 = 0; // two CHAIN.TXT values kept for write-back
    int16_t chain_flag_13 = 0;
    // The caller information file's speed line held no number, so the line's speed is
    // unknown: start-up refuses it once the driver is there.
    uint8_t speed_unreadable = 0;
    int64_t door32_comm_type = 0;     // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet
    int64_t door32_comm_handle = -1;  // its line 2: the descriptor; -1 none
    uint8_t line_named_for_local = 0; // the drop file said local; the sysop's DOOR_COM named a line

    // Door output.
    uint8_t current_colour = no_colour; // the attribute last set
    uint8_t ansi_started = 0;           // the sequence has its first number
    uint8_t line_full = 0;              // the driver's last answer: no room for another byte
    uint8_t line_given_up = 0;          // a send from inside a poll gave up on the full line
    uint8_t polls_held = 0;             // a burst of coloured parts polls at its ends only

    // Door input.
    uint8_t input_ring[input_ring_size]{};
    uint8_t input_write = 0; // where the next byte goes
    uint8_t input_read = 0;  // where the oldest byte waits; equal to input_write when empty
    int input_length = 0;    // characters door_input_str has taken so far
    // The key word of each byte in the ring, for door_read_key: 0 for a byte that is no key
    // of its own (the rest of a caller's sequence, a sequence that is no key, a NUL).
    uint16_t input_words[input_ring_size]{};
    uint8_t key_pending[key_sequence_most]{}; // the caller's bytes of a sequence not yet whole
    uint8_t key_pending_count = 0;
    int64_t key_pending_since = 0;  // clock_ms of its last byte
    uint16_t cursor_report_row = 0; // the caller's terminal's last cursor report; 0: none yet
    uint16_t cursor_report_column = 0;

    // The supervisor's poll.
    uint8_t kernel_busy = 0;         // a poll runs; a nested poll returns at once
    uint8_t idle_warned = 0;         // the inactivity warning was given since the last key
    uint32_t last_activity_tick = 0; // tick marks: the last key from either side,
    uint32_t last_minute_tick = 0;   // the last minute charged,
    uint32_t last_status_tick = 0;   // the last status line refresh
    uint8_t status_was_on = 0;       // status_line as the previous poll left it
    uint8_t help_page_shown = 0;     // the status line shows the help page
    uint8_t chat_active = 0;         // sysop chat runs
    uint8_t last_key_local = 0;      // the last byte into the ring came from the local keyboard
    uint8_t caller_after_cr = 0;     // the caller's last byte was a CR
    uint8_t utf8_held[4]{};          // a UTF-8 caller's character whose rest has not come yet
    uint8_t utf8_held_count = 0;

    // The caller's terminal.
    int8_t file_columns = 0; // the screen size as the caller information file gave it
    int16_t file_rows = 0;
    int8_t terminal_columns_set = 0; // the size the kit last put in the session record
    int16_t terminal_rows_set = 0;
    char terminal_type[fossil_terminal_type_size]{}; // as a telnet client named it; "" none

    // The status line.
    console_text_info saved_window{}; // door_save_window's slot

    // Chat and the DOS shell.
    char chat_word[chat_word_max + 1]{}; // the word being typed, since the last blank or break
    uint8_t chat_word_length = 0;        // characters in chat_word, 0 to 70
    uint8_t chat_column = 0;             // characters on the current chat line, 0 to 75
    uint8_t chat_last_local = 0;         // last_key_local as the colour was last set for it

    // The sysop log.
    char log_path[log_path_size]{};           // its name; "" takes DOOR_LOG, and none when unset
    const char* end_reason = nullptr;         // why the session ends; nullptr: the door ended it
    char info_file_read[info_name_size]{};    // the caller information file start-up read
    char write_back_failure[log_note_size]{}; // "" while every write-back went well
    uint8_t log_failure_told = 0; // the log could not be written; told once, never tried again
    // Screens from files, the cursor calls and edited fields.
    char* edit_text = nullptr; // the field door_edit_str edits
    int edit_length = 0;       // its characters
    int edit_width = 0;        // the columns it shows them in
    int edit_shown_from = 0;   // the character in its first column
    int edit_cursor = 0;       // columns from its start to the caller's cursor
    int edit_at = 0;           // the character the caller's cursor is on: where typing goes
    char edit_mask = 0;        // shown for each character; 0: the characters themselves
    char edit_default[edit_field_most + 1]{};
    int more_lines = 0;           // lines door_more counted since the last page
    uint8_t more_nonstop = 0;     // the caller answered C: no more asking in this text

    // What the door has the kit call; nullptr: nothing.
    void (*door_on_exit)(int16_t exit_code) = nullptr;
    bool (*door_on_time_warning)(int minutes) = nullptr;
    bool (*door_on_idle_warning)(int seconds) = nullptr;
    uint16_t door_sysop_key = 0; // the door's own hotkey, a key word; 0: none
    void (*door_on_sysop_key)() = nullptr;
    void (*door_on_screen_back)() = nullptr;
    uint8_t exit_hook_called = 0; // door_on_exit has run: a later end does not call it again

    // The command line.
    door_option_hook door_on_option{};
    const char* door_options_usage = nullptr; // the door's lines of the usage text
    uint8_t command_line_local = 0;      // -L: no drop file; the caller's name is asked locally
    uint16_t local_security_level = 255; // -s: the -L caller's; a sysop's unless given
    uint8_t local_security_given = 0;    // -s was given
    uint8_t command_line_node = 0;       // -n or -d named the node, which may then be up to 255
    uint8_t command_line_path = 0;       // -d, or an argument alone, named the drop file
    const info_format* command_line_format = nullptr; // -d named a file: only its format is read
    uint8_t command_line_utf8 = 0;                    // -u: the caller's terminal takes UTF-8
    uint8_t command_line_detect = 0;                  // -a: ask the terminal what it is at start-up
    char program_name[program_name_most + 1]{};
};

extern constinit kit_state kit;

} // namespace doorkit
