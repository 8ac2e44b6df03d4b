// The kit's command line, for every door built on it: where the drop file is, the node, a
// local session with no drop file, and the door's own options beside the kit's.
#pragma once

#include "kit/session/kit_state.h"

// The door's own options: called for each argument the kit does not know, with the one after
// it (nullptr when there is none). 0: the door does not know it either; 1: it took the
// argument alone; 2: it took the next one too, as its value.
inline constexpr auto& door_on_option = kit.door_on_option;
// Lines the door adds to the usage text, each ending in a line feed; nullptr for none.
inline constexpr auto& door_options_usage = kit.door_options_usage;
// Reads the command line before the first kit call. -h and --help show the usage text and
// end the program; an option nobody knows, or a value refused, does so after saying why.
void door_parse_options(int argc, char* argv[]);
