// Door output: everything the caller sees goes through door_send, which also shows it on
// the local screen when asked, so that the sysop sees what the caller sees.
#pragma once
#include <cstddef>
#include <cstdint>

#include "doorkit/door.h"
#include "kit/session/kit_state.h"

namespace doorkit {

constexpr int printf_buffer_size = 255; // door_printf sends at most 254 characters

// door_send without a change of character set: the bytes go to the line as they are.
void door_send_as_is(const char* bytes, size_t count, bool local_echo);

// The caller's screen as the drop file gave it: its columns (80 when it gave none) and its
// rows (at least the 25 of a BBS screen, since a page length is often given for them).
int caller_columns();
int caller_rows();

// Appends one number to an ANSI sequence: the first as ESC [ n, every later one as ; n.
void door_add_ansi_code(char (&sequence)[colour_sequence_size], int number);

// The ANSI sequence that takes the caller from the kit's current colour to `attribute`, and
// its length; 0 when nothing changes. The current colour is left as it is.
size_t ansi_colour_codes(uint8_t attribute, char (&sequence)[colour_sequence_size]);

// AVATAR's colour code: Ctrl-V Ctrl-A, then the attribute as a raw byte.
constexpr size_t avatar_colour_size = 3;
void avatar_colour_code(uint8_t attribute, char (&code)[avatar_colour_size]);

} // namespace doorkit
