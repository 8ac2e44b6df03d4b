// The supervisor: one poll, run from inside every kit input and output call.
#pragma once
#include <cstdint>

#include "doorkit/door.h"
#include "kit/session/kit_state.h"

namespace doorkit {

// Puts a byte into the input ring; a full ring drops it.
void door_push_key(uint8_t byte);
// door_kernel_wait for at most `ticks`.
void kernel_wait_at_most(uint32_t ticks);

} // namespace doorkit
