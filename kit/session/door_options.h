// The kit's command line, for every door built on it: where the drop file is, the node, a
// local session with no drop file, and the door's own options beside the kit's.
#pragma once
#include <cstdint>

// The door's own options: called for each argument the kit does not know, with the one after
// it (nullptr when there is none). 0: the door does not know it either; 1: it took the
// argument alone; 2: it took the next one too, as its value.
extern int (*door_on_option)(const char* option, const char* next);
// Lines the door adds to the usage text, each ending in a line feed; nullptr for none.
extern const char* door_options_usage;
// Reads the command line before the first kit call. -h and --help show the usage text and
// end the program; an option nobody knows, or a value refused, does so after saying why.
void door_parse_options(int argc, char* argv[]);

namespace doorkit {

// What the command line asked of start-up.
struct command_line_options {
    uint8_t local;              // -L: no drop file; the caller's name is asked locally
    uint8_t node_given;         // -n or -d named the node, which may then be up to 255
    bool (*drop_file_reader)(); // -d named a file: only its format's reader runs
};

extern command_line_options command_line;

} // namespace doorkit
