// What a caller's terminal does with ANSI and AVATAR codes, done to the screen model, so that
// the sysop's screen shows a file as the caller sees it. Bytes in, cells out; no I/O, bounded
// state, and any bytes at all are taken.
#pragma once
#include <cstdint>

#include "platform/screen/screen.h"

namespace doorkit {

constexpr int screen_code_numbers = 16;   // numbers of one ESC [ sequence kept; more are dropped
constexpr int screen_code_largest = 9999; // a longer number stops here

struct screen_codes {
    bool ansi;     // ESC [ sequences are codes, not characters
    bool avatar;   // ^V, ^Y and the form feed act as an AVATAR terminal takes them
    uint8_t state; // where in a sequence the next byte falls; 0 outside any
    uint8_t count; // numbers of the ESC [ sequence so far
    uint16_t numbers[screen_code_numbers];
    uint8_t held[2];   // bytes of an AVATAR sequence waiting for the rest
    bool wrap_pending; // the last column was written: the next character goes on a new row
    uint8_t saved_column, saved_row; // ESC [ s, relative to the window
};

void screen_codes_begin(screen_codes& codes, bool ansi, bool avatar);
// One byte as the caller's terminal takes it, applied to `screen` inside its window; true when
// it was shown as a character, false for a control or a byte of a code.
bool screen_codes_put(screen_model& screen, screen_codes& codes, uint8_t byte);

} // namespace doorkit
