// Reads a log in large blocks and hands out only the lines that can match, so that a big
// log is searched about as fast as the machine reads it.
#pragma once
#include <cstddef>

namespace vok {

// Starts reading `handle` (opened as text) for lines holding `needle`, which is in upper case.
void log_reader_start(int handle, const char* needle);
// The next line, cut to `size` - 1 bytes into `line`, without its line end. The length, or -1
// at the end of the log.
long log_next_line(char* line, size_t size);
// The same for the next line that holds the needle, blind to case, somewhere within it.
long log_next_candidate(char* line, size_t size);

} // namespace vok
