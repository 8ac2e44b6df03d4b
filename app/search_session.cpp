// The log search door's session: its configuration and ignore list, the prompt, the search.
#include <cstdio>
#include <cstring>

#include <doorkit/door.h>

#include "app/vok_door.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace vok {

int32_t total_matches;
int16_t page_lines;
int16_t pages_shown;
char ignore_list[ignore_capacity][ignore_entry_size];
int ignore_count;
char config_file[config_line_size];

namespace {

char download_path[config_line_size];
char upload_path[config_line_size];
char search_text[search_text_size];
int search_choice;  // the log being searched, once the caller chose one
bool search_logged; // its line is in the sysop log

const char text_no_config[] = "\n\a*** PANIC *** Error opening VOK_DOOR.CFG!\n";
const char text_main_directory[] = "\nAre you running this from your main bbs directory?\n";
const char text_no_ignore[] = "\n *** SYSOP *** No IGNORE.CFG present.  Displaying all areas.\n";
const char text_cannot_search[] =
    "\n\r\n\r Sorry, the log cannot be searched just now.  Please try again later.\n\r";

const char* cause_of(doorkit::dos_error error)
{
    switch (error) {
    case doorkit::dos_error::access_denied:
        return "access denied";
    case doorkit::dos_error::too_many_open:
        return "too many open files";
    case doorkit::dos_error::not_a_file:
        return "not a file";
    default:
        return "it cannot be opened";
    }
}

// An ignore list that is there but cannot be read could hide any area: nothing is shown.
[[noreturn]] void ignore_list_unreadable(const char* cause)
{
    door_set_colour(door_colour::light_red);
    door_printf("%s", text_cannot_search);
    char text[128];
    std::snprintf(text,
                  sizeof text,
                  "\n *** SYSOP *** IGNORE.CFG cannot be read (%s).  No log was searched.\n",
                  cause);
    doorkit::console_sysop_text(text);
    door_log("ignore.cfg cannot be read: %s; no log was searched", cause);
    door_sleep(2);
    door_shutdown(door_exit::normal, 0);
}

} // namespace

long read_whole_line(int handle, char* buffer, size_t size)
{
    size_t n = doorkit::dos_read_line(handle, buffer, size);
    if (n == 0)
        return -1;
    if (buffer[n - 1] == '\n') {
        buffer[--n] = '\0';
    } else if (n == size - 1) {
        // Too long for the buffer: what is left of it belongs to this line, not the next.
        char rest[256];
        size_t more;
        while ((more = doorkit::dos_read_line(handle, rest, sizeof rest)) > 0 &&
               rest[more - 1] != '\n') {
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

const char door_option_usage[] = "  -c FILE        vok_door.cfg; its relative log paths and "
                                 "ignore.cfg are taken from its directory\n";

door_option_result take_door_option(const char* option, const char* next)
{
    if (std::strcmp(option, "-c") != 0)
        return door_option_result::unknown;
    if (next == nullptr)
        return door_option_result::needs("a file name");
    if (std::strlen(next) >= sizeof config_file)
        return door_option_result::refused("vok_door: -c: the path is longer than 255 characters.");
    std::memcpy(config_file, next, std::strlen(next) + 1);
    return door_option_result::with_value;
}

bool beside_config(const char* path, char* joined)
{
    const char* last_slash = nullptr;
    for (const char* c = config_file; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\')
            last_slash = c;
    // A path from the root, or with a DOS drive, is where it says.
    const bool absolute = path[0] == '/' || path[0] == '\\' ||
                          (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':');
    if (last_slash == nullptr || absolute || path[0] == '\0') {
        const size_t length = std::strlen(path);
        if (length >= config_line_size)
            return false;
        std::memcpy(joined, path, length + 1);
        return true;
    }
    const int directory = static_cast<int>(last_slash - config_file + 1);
    const int n = std::snprintf(joined, config_line_size, "%.*s%s", directory, config_file, path);
    return n >= 0 && n < config_line_size;
}

void read_door_config(char* download, char* upload)
{
    const char* name = config_file[0] != '\0' ? config_file : "vok_door.cfg";
    const int config = doorkit::dos_open(name, doorkit::dos_open_mode::read_text);
    if (config == doorkit::dos_no_handle) {
        doorkit::console_sysop_text(text_no_config);
        door_log("%s cannot be opened: %s", name, doorkit::dos_failure_text());
        doorkit::dos_exit(1);
    }
    // A missing line leaves its path empty, and that log then cannot be opened.
    char line[config_line_size];
    if (read_whole_line(config, line, sizeof line) >= 0) {
        if (!beside_config(line, download))
            download[0] = '\0';
        if (read_whole_line(config, line, sizeof line) >= 0 && !beside_config(line, upload))
            upload[0] = '\0';
    }
    doorkit::dos_close(config);
}

int prompt_for_search(char* text)
{
    door_clear_screen();
    door_set_colour(door_colour::light_blue);
    door_printf("\n\r Upload/Download Log Search Door");
    door_set_colour(door_colour::light_cyan);
    door_printf("\n\r Search the Upload or Download log?  (\"U\" or \"D\"): ");
    door_set_colour(door_colour::yellow);
    // A key with no character (an arrow) is no answer.
    uint16_t word = 0;
    do
        word = door_read_key();
    while (word != 0 && door_key::character(word) == 0);
    const uint8_t key = door_key::character(word);
    door_printf("%c\n\r", key);
    int choice;
    if (key == 'D' || key == 'd')
        choice = log_download;
    else if (key == 'U' || key == 'u')
        choice = log_upload;
    else
        door_shutdown(door_exit::normal, 0);
    door_set_colour(door_colour::light_cyan);
    door_printf("\n\r Enter the text to search for in the log file: ");
    door_set_colour(door_colour::yellow);
    // Letters beyond ASCII are taken as the logs hold them, as code page 437 bytes: that is how
    // a BBS terminal sends them and how the kit hands on what a UTF-8 caller types.
    door_input_str(text, search_text_size - 1, 0x20, 0xFF);
    if (text[0] == '\0')
        door_shutdown(door_exit::normal, 0);
    return choice;
}

void load_ignore_list()
{
    ignore_count = 0;
    char name[config_line_size];
    if (!beside_config("ignore.cfg", name))
        name[0] = '\0';
    const int file = doorkit::dos_open(name, doorkit::dos_open_mode::read_text);
    if (file == doorkit::dos_no_handle) {
        // Only a file that is not there is no list.
        if (doorkit::dos_open_failure() != doorkit::dos_error::not_found)
            ignore_list_unreadable(cause_of(doorkit::dos_open_failure()));
        doorkit::console_sysop_text(text_no_ignore);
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
    if (!doorkit::dos_close(file))
        ignore_list_unreadable("a read error");
}

namespace {

// However the session ends, a search begun has its line, with what the caller saw of it.
void log_search_begun(int16_t)
{
    if (search_choice != 0 && !search_logged)
        log_search();
}

} // namespace

void log_search()
{
    search_logged = true;
    door_log("search: the %s log %s, text \"%s\", matches shown %ld, pages %d",
             search_choice == log_download ? "download" : "upload",
             search_choice == log_download ? download_path : upload_path,
             search_text,
             static_cast<long>(total_matches),
             pages_shown);
}

void door_main()
{
    download_path[0] = '\0';
    upload_path[0] = '\0';
    search_choice = 0;
    search_logged = false;
    door_on_exit = log_search_begun;
    door_session.status_line = 1;
    read_door_config(download_path, upload_path);
    door_start();

    const int choice = prompt_for_search(search_text);
    const int log = doorkit::dos_open(choice == log_download ? download_path : upload_path,
                                      doorkit::dos_open_mode::read_binary);
    if (log == doorkit::dos_no_handle) {
        door_set_colour(door_colour::blinking(door_colour::light_red));
        if (choice == log_download)
            door_printf("\n*** PANIC *** Error opening !DWNLOAD.LOG");
        else
            door_printf("\n\r*** PANIC *** Error opening !UPOAD.LOG");
        doorkit::console_sysop_text(text_main_directory);
        door_log("the %s log %s cannot be opened: %s",
                 choice == log_download ? "download" : "upload",
                 choice == log_download ? download_path : upload_path,
                 doorkit::dos_failure_text());
        door_sleep(2);
        door_shutdown(door_exit::normal, 0);
    }
    load_ignore_list();
    search_choice = choice;
    search_log(log, search_text, choice);
    doorkit::dos_close(log);
    log_search();

    door_set_colour(door_colour::light_blue);
    door_printf("\n\r\n\r Total matches found: ");
    door_set_colour(door_colour::yellow);
    door_printf("%ld", static_cast<long>(total_matches));
    door_set_colour(door_colour::light_magenta);
    door_printf("\n\r\n\r Press any key to continue...");
    door_read_key();
    door_shutdown(door_exit::normal, 0);
}

} // namespace vok
