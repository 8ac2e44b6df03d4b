// The sysop log: one line per event of the session, appended to a file that every node may
// share. Nothing is logged when no log is named.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kit/session/kit_state.h"

#include "doorkit/door.h"

namespace doorkit {

// The sysop log's name; "" takes DOOR_LOG from the environment, and no log when it is unset.

// One log line with its date and node, room for a path as long as the system takes; longer
// is cut.
constexpr int log_line_size = door_session_record::path_size + 1024;

// The command line's node, else the drop file's, else DORINFOx.DEF's x (1 unless the door
// or the file's name gave another), else 1: door_session.node, and the log's before it is set.
uint16_t session_node();

void log_session_start();
void log_session_end(int exit_code);
// A critical error's cause: one line on the sysop's output where the platform knows which
// line failed and why, and the log's line.
void log_critical_cause(const char* message);

} // namespace doorkit
