// Sysop chat and the DOS shell: the screen saved and given back around each.
#include "kit/supervisor/door_chat.h"

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/io/door_keys.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "kit/supervisor/door_status.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace doorkit {

namespace {

constexpr int chat_echo_size = 160; // room for a wrap's 69 backspaces, 69 blanks and the end
constexpr int screen_image_size = 80 * 25 * console_cell_bytes; // the whole screen, 4000 bytes
// Today's systems have no drive letters: the whole current directory is kept instead of a
// drive and its directory. A longer one is not kept, and the shell's stays current.
constexpr int shell_directory_size = 4096;

constexpr uint8_t shell_attribute =
    door_colour::light_grey; // the command processor starts on a plain screen

door_session_record& s = door_session;

void empty_word()
{
    kit.chat_word_length = 0;
    kit.chat_word[0] = '\0';
}

// Moves the word that the 76th character ended to the next line, or just breaks the line.
void wrap_line()
{
    if (kit.chat_word_length >= 1 && kit.chat_word_length < chat_word_max) {
        char wipe[chat_echo_size];
        int n = 0;
        for (int i = 0; i < kit.chat_word_length; ++i)
            wipe[n++] = '\b';
        for (int i = 0; i < kit.chat_word_length; ++i)
            wipe[n++] = ' ';
        wipe[n] = '\0';
        door_send_string(wipe);
        door_send_string("\n\r");
        door_send_string(kit.chat_word);
        kit.chat_column = kit.chat_word_length;
    } else {
        door_send_string("\n\r");
        kit.chat_column = 0;
    }
    empty_word();
}

void chat_printable(uint8_t byte)
{
    const char echo[] = {static_cast<char>(byte), '\0'};
    door_send_string(echo);
    if (byte == ' ') {
        empty_word();
    } else if (kit.chat_word_length < chat_word_max) {
        kit.chat_word[kit.chat_word_length++] = static_cast<char>(byte);
        kit.chat_word[kit.chat_word_length] = '\0';
    }
    if (kit.chat_column < chat_line_width)
        ++kit.chat_column;
    else
        wrap_line();
}

void chat_byte(uint8_t byte)
{
    if (byte >= 0x20 && byte < 0x7F) {
        chat_printable(byte);
    } else if (byte == '\b') {
        door_send_string("\b \b");
        if (kit.chat_word_length > 0)
            kit.chat_word[--kit.chat_word_length] = '\0';
        if (kit.chat_column > 0)
            --kit.chat_column;
    } else if (byte == '\r') {
        door_send_string("\n\r");
        empty_word();
        kit.chat_column = 0;
    }
}

void run_command_processor()
{
    const char* program = dos_shell_program();
    // A processor that could not start counts as one that ended at once.
    if (program != nullptr)
        (void)dos_run(program);
}

} // namespace

void door_chat()
{
    empty_word();
    kit.chat_column = 0;
    s.wants_chat = 0;
    door_set_colour(s.chat_sysop_colour);
    door_send_string(s.text_chat_begin);
    kit.chat_last_local = 1;
    while (kit.chat_active) {
        // No minute is charged while chat runs.
        kit.last_minute_tick = clock_ticks();
        door_kernel();
        // A key with no character (a cursor key) gives 0, which types nothing.
        const uint16_t key = door_pop_key_word();
        if (kit.last_key_local != kit.chat_last_local) {
            door_set_colour(kit.last_key_local ? s.chat_sysop_colour : s.chat_caller_colour);
            kit.chat_last_local = kit.last_key_local;
        }
        chat_byte(door_backspace_key(door_key::character(key)));
        // Sleep until either side types or the poll has something of its own to do.
        if (kit.chat_active && key == 0 && kit.input_read == kit.input_write)
            door_kernel_wait();
    }
    door_set_colour(s.chat_sysop_colour);
    door_send_string(s.text_chat_end);
}

void door_shell()
{
    door_send_string(s.text_shell_wait);
    door_save_window();
    console_set_window(1, 1, 80, 25);
    uint8_t image[screen_image_size]; // the whole screen, status rows included
    console_save_rect(1, 1, 80, 25, image);
    console_set_attribute(shell_attribute);
    console_clear_window();
    char directory[shell_directory_size];
    const bool directory_saved = dos_get_directory(directory, sizeof directory);

    run_command_processor();

    console_restore_rect(1, 1, 80, 25, image);
    door_restore_window();
    door_clear_input();
    door_send_string(s.text_shell_back);
    // A directory that cannot be made current again leaves the shell's; nothing is said.
    if (directory_saved)
        (void)dos_set_directory(directory);
}

} // namespace doorkit
