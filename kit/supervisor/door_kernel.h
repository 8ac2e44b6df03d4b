// The supervisor: one poll, run from inside every kit input and output call.
#pragma once
#include <cstdint>

#include "doorkit/door.h"
#include "kit/session/kit_state.h"

namespace doorkit {

inline constexpr uint8_t& kernel_busy = kit.kernel_busy;
inline constexpr uint32_t& last_activity_tick = kit.last_activity_tick;
inline constexpr uint32_t& last_minute_tick = kit.last_minute_tick;
inline constexpr uint32_t& last_status_tick = kit.last_status_tick;
inline constexpr uint8_t& status_was_on = kit.status_was_on;
inline constexpr uint8_t& help_page_shown = kit.help_page_shown;
inline constexpr uint8_t& chat_active = kit.chat_active;
inline constexpr uint8_t& last_key_local = kit.last_key_local;

// Puts a byte into the input ring; a full ring drops it.
void door_push_key(uint8_t byte);
// door_kernel_wait for at most `ticks`.
void kernel_wait_at_most(uint32_t ticks);

} // namespace doorkit
