// Reads a log through windows onto its bytes and hands out only the lines that can match, so
// that a big log is searched about as fast as the machine reads it.
#pragma once
#include <cstddef>

#include "app/needle_scan.h"

namespace vok {

// Starts reading `handle` (opened read_binary: the lines handed out are read as DOS text,
// the rest is never converted) for lines holding `needle`, which is in upper case.
// `between_blocks`, when given, runs after the first window and then once a MiB, so that a
// long search still watches the line and the sysop's keys.
void log_reader_start(int handle, const char* needle, void (*between_blocks)() = nullptr);
// The scan path for the rest of the search; the widest the processor has is the default.
void log_reader_use(scan_path path);
// The next line, cut to `size` - 1 bytes into `line`, without its line end. The length, or -1
// at the end of the log.
long log_next_line(char* line, size_t size);
// The same for the next line that holds the needle, blind to case, within what it keeps.
long log_next_candidate(char* line, size_t size);
// log_next_candidate while the caller reads a prompt: it runs no poll and makes no read that
// could wait. It looks in the window in view, and in one window more where the log is on disk:
// one for each log_look_ahead. log_beyond_view where the next line would need more of the log
// than that; the next log_next_candidate goes on from there.
constexpr long log_beyond_view = -2;
void log_look_ahead();
long log_next_candidate_in_view(char* line, size_t size);

} // namespace vok
