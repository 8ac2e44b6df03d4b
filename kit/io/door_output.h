// Door output: everything the caller sees goes through door_send, which also shows it on
// the local screen when asked, so that the sysop sees what the caller sees.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t no_colour = 0xFF;       // current_colour before any colour was set
constexpr int printf_buffer_size = 255;   // door_printf sends at most 254 characters
constexpr int colour_sequence_size = 40;  // room for the longest colour sequence

extern uint8_t current_colour;                        // the attribute last set
extern char printf_buffer[printf_buffer_size];
extern char colour_sequence[colour_sequence_size];
extern uint8_t ansi_started;                          // the sequence has its first number
extern uint8_t line_full;      // the driver's last answer: no room for another byte
extern uint8_t line_given_up;  // a send from inside a poll gave up on the full line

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
