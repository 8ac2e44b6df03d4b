// The log search door: asks the caller which log and what text, and lists the matches.
#pragma once
#include <cstddef>
#include <cstdint>

#include <doorkit/door.h>

namespace vok {

constexpr int config_line_size = 256; // one vok_door.cfg line: a path of up to 254 characters
constexpr int search_text_size = 31;  // up to 30 characters typed by the caller
constexpr int ignore_capacity = 50;   // entries of the ignore list
constexpr int ignore_entry_size = 50; // one entry: up to 49 characters
constexpr int log_line_size = 1024;   // one log line; what lies past it is dropped
constexpr int date_size = 11;         // the date column: 10 characters
constexpr int file_name_size = 21;    // the file name column: 20 characters
constexpr int user_size = 37;         // the user column: 36 characters

enum : int { log_download = 1, log_upload = 2 };

extern int32_t total_matches; // matches shown
extern int16_t page_lines;    // rows shown since the last headings
extern int16_t pages_shown;   // pages of the listing the caller has seen
extern char ignore_list[ignore_capacity][ignore_entry_size];
extern int ignore_count;
// Where vok_door.cfg is; "" for vok_door.cfg in the current directory. Its relative log
// paths, and ignore.cfg, are taken from its directory.
extern char config_file[config_line_size];

// The whole session; it never returns.
[[noreturn]] void door_main();

// The door's own option beside the kit's, for door_on_option: -c FILE names vok_door.cfg.
door_option_result take_door_option(const char* option, const char* next);
extern const char door_option_usage[];
// `path` joined to the configuration file's directory unless it is absolute, into `joined`
// (config_line_size bytes); false when the whole of it would not fit.
bool beside_config(const char* path, char* joined);
// Reads the download and upload log paths; no vok_door.cfg ends the program.
void read_door_config(char* download_path, char* upload_path);
// The title and the two questions; the log choice, or the session ends.
int prompt_for_search(char* search_text);
void load_ignore_list();
// The search's line in the sysop log: the log, the text, the matches and pages shown.
void log_search();

// Scans the open log and lists the matches, fifteen rows to a page.
void search_log(int log, char* search_text, int choice);
void show_earliest_entry(const char* line, size_t length, int choice);
void show_match(const char* line, size_t length, const char* search_text, int choice);

// Reads a line into `buffer`; a longer one keeps what fits and loses the rest. The bytes read,
// the line end taken off (never a real character), or -1 at the end of the file.
long read_whole_line(int handle, char* buffer, size_t size);
// A to Z for a to z, nothing else changed.
void upper_case(char* text, size_t length);

} // namespace vok
