// Sysop chat and the DOS shell, both started by hotkeys inside a poll.
#pragma once
#include <cstdint>

#include "kit/session/kit_state.h"

namespace doorkit {

constexpr int chat_line_width = 75; // the 76th character of a line wraps it

// Runs the chat until `chat_active` is cleared.
void door_chat();
// Runs one DOS shell and puts the screen, window and directory back.
void door_shell();

} // namespace doorkit
