// The caller's character set: code page 437, as the kit, the local screen and every file hold
// it, or UTF-8 for a caller whose terminal takes it. Turned at the line's edge.
#pragma once
#include <cstddef>
#include <cstdint>

#include "doorkit/door.h"
#include "kit/session/kit_state.h"
#include "platform/cp437.h"

namespace doorkit {

// What the kit sends is turned into UTF-8: the caller's terminal takes it and there is a line.
// The flag is tested first, so that a code page 437 caller costs one test.
inline bool caller_takes_utf8()
{
    return door_session.utf8 && door_session.baud_rate != 0 && !door_session.avatar;
}

// Puts the UTF-8 of `byte`'s glyph at `out`; where it ends.
inline char* put_utf8(char* out, uint8_t byte)
{
    const cp437_utf8& glyph = cp437_utf8_table.of[byte];
    out[0] = glyph.bytes[0];
    out[1] = glyph.bytes[1];
    out[2] = glyph.bytes[2];
    return out + glyph.length;
}

// door_send for a UTF-8 caller: bytes 80h-FFh go to the line as their glyphs' UTF-8, the
// local screen gets them as they are.
void door_send_utf8(const char* bytes, size_t count, bool local_echo);

// One byte the caller sent, on its way to the key decoder and the ring: from a UTF-8 caller a
// character comes in as its code page 437 byte once its last byte has come, in whatever polls
// its bytes arrived.
void door_take_caller_byte(uint8_t byte);
// Forgets a character whose rest has not come (door_clear_input).
inline void caller_charset_clear() { kit.utf8_held_count = 0; }

} // namespace doorkit
