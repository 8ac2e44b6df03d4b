// The sysop log: one line per event of the session, appended to a file that every node may
// share. Nothing is logged when no log is named.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int door_log_path_size = 256; // the log's name: at most 255 characters

// The sysop log's name; "" takes DOOR_LOG from the environment, and no log when it is unset.
extern char door_log_path[door_log_path_size];

// Appends one line to the sysop log: the date and time, the node, then the text.
void door_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace doorkit {

constexpr int log_line_size = 512;     // one log line with its date and node; longer is cut
constexpr int log_note_size = 160;     // a cause or a result kept for a later line

// Why the session is ending, for the end's line; nullptr: the door itself ended it.
extern const char* end_reason;
// The caller information file start-up read, as its format named it.
extern char info_file_read[80];
// Empty while every write-back went well; else what failed and why.
extern char write_back_failure[log_note_size];
extern bool log_failure_told; // the sysop heard once that the log cannot be written

void log_session_start();
void log_session_end(int exit_code);
// A critical error's cause: one line on the sysop's output, and the log line.
void log_critical_cause(const char* message);

void log_reset();

} // namespace doorkit
