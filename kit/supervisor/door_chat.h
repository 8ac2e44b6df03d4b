// Sysop chat and the DOS shell, both started by hotkeys inside a poll.
#pragma once
#include <cstdint>

constexpr int chat_word_max = 70;                   // longest word that wraps; more is not kept
constexpr int chat_line_width = 75;                 // the 76th character of a line wraps it
constexpr int chat_echo_size = 160;  // room for a wrap's 69 backspaces, 69 blanks and the end

extern char chat_word[chat_word_max + 1];  // the word being typed, since the last blank or break
extern uint8_t chat_word_length;           // characters in chat_word, 0 to 70
extern uint8_t chat_column;                // characters on the current chat line, 0 to 75
extern uint8_t chat_last_local;            // last_key_local as the colour was last set for it
extern char chat_echo[chat_echo_size];     // one echoed character, or a wrap's wipe

// Runs the chat until `chat_active` is cleared.
void door_chat();
// Runs one DOS shell and puts the screen, window and directory back.
void door_shell();
