// Sysop chat and the DOS shell, both started by hotkeys inside a poll.
#pragma once

// Runs the chat until `chat_active` is cleared.
void door_chat();
// Runs one DOS shell and puts the screen, window and directory back.
void door_shell();
