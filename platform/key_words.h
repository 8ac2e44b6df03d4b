// The BIOS key words of keys typed as ASCII, with and without Alt: one table for every
// platform's keyboard, so that the POSIX terminal and the Win32 console give the same words.
#pragma once
#include <cstdint>

#include "doorkit/door.h"

namespace doorkit {

// The key word of one ASCII byte. Terminals send DEL or Ctrl-H for Backspace.
constexpr uint16_t key_of_ascii(uint8_t byte)
{
    if (byte == 0x7F)
        return door_key::backspace;
    return door_key::of(static_cast<char>(byte));
}

// What a key typed with Alt gives: the key's scan code and no character. The top-row keys
// have scan codes of their own under Alt.
constexpr uint16_t key_with_alt(uint8_t byte)
{
    if (byte >= '1' && byte <= '9')
        return static_cast<uint16_t>(door_key::alt_1 + ((byte - '1') << 8));
    switch (byte) {
    case '0':
        return door_key::alt_0;
    case '-':
        return door_key::alt_minus;
    case '=':
        return door_key::alt_equals;
    case '\r':
        return door_key::alt_enter;
    case 0x08:
    case 0x7F:
        return door_key::alt_backspace;
    default:
        return door_key::alt_of(static_cast<char>(byte));
    }
}

} // namespace doorkit
