#include <cstdio>
#include <cstring>

#include "app/vok_door.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "platform/colours.h"
#include "platform/console.h"
#include "platform/dos.h"

int32_t total_matches;
int16_t page_lines;
char ignore_list[ignore_capacity][ignore_entry_size];
int ignore_count;

namespace {

char download_path[config_line_size];
char upload_path[config_line_size];
char search_text[search_text_size];

const char text_no_config[] = "\n\a*** PANIC *** Error opening VOK_DOOR.CFG!\n";
const char text_main_directory[] = "\nAre you running this from your main bbs directory?\n";
const char text_no_ignore[] = "\n *** SYSOP *** No IGNORE.CFG present.  Displaying all areas.\n";
const char text_cannot_search[] = "\n\r\n\r Sorry, the log cannot be searched just now.  Please try again later.\n\r";

const char* cause_of(dos_error error)
{
    switch (error) {
    case dos_error::access_denied:
        return "access denied";
    case dos_error::too_many_open:
        return "too many open files";
    case dos_error::not_a_file:
        return "not a file";
    default:
        return "it cannot be opened";
    }
}

// An ignore list that is there but cannot be read could hide any area: nothing is shown.
[[noreturn]] void ignore_list_unreadable(const char* cause)
{
    door_set_colour(colour_light_red);
    door_printf("%s", text_cannot_search);
    char text[128];
    std::snprintf(text, sizeof text,
                  "\n *** SYSOP *** IGNORE.CFG cannot be read (%s).  No log was searched.\n", cause);
    console_sysop_text(text);
    door_sleep(2);
    door_shutdown(0, 0);
}

} // namespace

long read_whole_line(int handle, char* buffer, size_t size)
{
    size_t n = dos_read_line(handle, buffer, size);
    if (n == 0)
        return -1;
    if (buffer[n - 1] == '\n') {
        buffer[--n] = '\0';
    } else if (n == size - 1) {
        // Too long for the buffer: what is left of it belongs to this line, not the next.
        char rest[256];
        size_t more;
        while ((more = dos_read_line(handle, rest, sizeof rest)) > 0 && rest[more - 1] != '\n') {
        }
    }
    return static_cast<long>(n);
}

void upper_case(char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

void read_door_config(char* download, char* upload)
{
    const int config = dos_open("vok_door.cfg", dos_open_mode::read_text);
    if (config == dos_no_handle) {
        console_sysop_text(text_no_config);
        dos_exit(1);
    }
    // A missing line leaves its path empty, and that log then cannot be opened.
    if (read_whole_line(config, download, config_line_size) >= 0)
        read_whole_line(config, upload, config_line_size);
    dos_close(config);
}

int prompt_for_search(char* text)
{
    door_clear_screen();
    door_set_colour(colour_light_blue);
    door_printf("\n\r Upload/Download Log Search Door");
    door_set_colour(colour_light_cyan);
    door_printf("\n\r Search the Upload or Download log?  (\"U\" or \"D\"): ");
    door_set_colour(colour_yellow);
    const uint8_t key = door_get_key(true);
    door_printf("%c\n\r", key);
    int choice;
    if (key == 'D' || key == 'd')
        choice = log_download;
    else if (key == 'U' || key == 'u')
        choice = log_upload;
    else
        door_shutdown(0, 0);
    door_set_colour(colour_light_cyan);
    door_printf("\n\r Enter the text to search for in the log file: ");
    door_set_colour(colour_yellow);
    door_input_str(text, search_text_size - 1, 0x20, 0x7F);
    if (text[0] == '\0')
        door_shutdown(0, 0);
    return choice;
}

void load_ignore_list()
{
    ignore_count = 0;
    const int file = dos_open("ignore.cfg", dos_open_mode::read_text);
    if (file == dos_no_handle) {
        // Only a file that is not there is no list.
        if (dos_open_failure() != dos_error::not_found)
            ignore_list_unreadable(cause_of(dos_open_failure()));
        console_sysop_text(text_no_ignore);
        door_sleep(2);
        return;
    }
    char line[config_line_size];
    long length;
    while (ignore_count < ignore_capacity &&
           (length = read_whole_line(file, line, sizeof line)) >= 0) {
        // An empty entry would be found in every line and hide every match.
        if (length == 0 || line[0] == '\0')
            continue;
        // A longer entry keeps its first 49 characters, which every line holding it holds too.
        char* entry = ignore_list[ignore_count++];
        std::strncpy(entry, line, ignore_entry_size - 1);
        entry[ignore_entry_size - 1] = '\0';
        upper_case(entry, std::strlen(entry));
    }
    if (!dos_close(file))
        ignore_list_unreadable("a read error");
}

void door_main()
{
    download_path[0] = '\0';
    upload_path[0] = '\0';
    door_session.status_line = 1;
    read_door_config(download_path, upload_path);
    door_start();

    const int choice = prompt_for_search(search_text);
    const int log =
        dos_open(choice == log_download ? download_path : upload_path, dos_open_mode::read_binary);
    if (log == dos_no_handle) {
        door_set_colour(colour_blinking(colour_light_red));
        if (choice == log_download)
            door_printf("\n*** PANIC *** Error opening !DWNLOAD.LOG");
        else
            door_printf("\n\r*** PANIC *** Error opening !UPOAD.LOG");
        console_sysop_text(text_main_directory);
        door_sleep(2);
        door_shutdown(0, 0);
    }
    load_ignore_list();
    search_log(log, search_text, choice);
    dos_close(log);

    door_set_colour(colour_light_blue);
    door_printf("\n\r\n\r Total matches found: ");
    door_set_colour(colour_yellow);
    door_printf("%ld", static_cast<long>(total_matches));
    door_set_colour(colour_light_magenta);
    door_printf("\n\r\n\r Press any key to continue...");
    door_get_key(true);
    door_shutdown(0, 0);
}
