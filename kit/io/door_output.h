// Door output: everything the caller sees goes through door_send, which also shows it on
// the local screen when asked, so that the sysop sees what the caller sees.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kit/session/kit_state.h"

inline constexpr uint8_t& current_colour = kit.current_colour;
inline constexpr uint8_t& line_full = kit.line_full;

// Sends `count` bytes to the caller, each also to the local screen when `local_echo` is set.
void door_send(const char* bytes, size_t count, bool local_echo);
void door_send_string(const char* text);
void door_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Clears the caller's screen and the local window, when the caller allows it.
void door_clear_screen();
// Sets a PC text attribute on both screens, as ANSI or AVATAR codes for the caller.
void door_set_colour(uint8_t attribute);
// Appends one number to an ANSI sequence: the first as ESC [ n, every later one as ; n.
void door_add_ansi_code(char (&sequence)[colour_sequence_size], int number);
