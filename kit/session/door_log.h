// The sysop log: one line per event of the session, appended to a file that every node may
// share. Nothing is logged when no log is named.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kit/session/kit_state.h"

#include "doorkit/door.h"

namespace doorkit {

// The sysop log's name; "" takes DOOR_LOG from the environment, and no log when it is unset.

constexpr int log_line_size = 512; // one log line with its date and node; longer is cut

void log_session_start();
void log_session_end(int exit_code);
// A critical error's cause: one line on the sysop's output where the platform knows which
// line failed and why, and the log's line.
void log_critical_cause(const char* message);

} // namespace doorkit
