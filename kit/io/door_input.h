// Door input: keys from the caller and the sysop arrive in one ring, filled by the poll.
#pragma once
#include <cstdint>

#include "doorkit/door.h"
#include "kit/session/kit_state.h"

namespace doorkit {

// Most of today's terminals send DEL (7Fh) for Backspace where BBS terminals send 08h: line
// input and chat take either as 08h.
inline uint8_t door_backspace_key(uint8_t key) { return key == 0x7F ? 0x08 : key; }

} // namespace doorkit
