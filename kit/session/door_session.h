// The kit state that several parts of the kit share, by the names the kit's parts use; the
// session record itself is the door's (doorkit/door.h).
#pragma once
#include <cstdint>

#include "doorkit/door.h"
#include "kit/session/kit_state.h"

namespace doorkit {

inline constexpr uint8_t& door_started = kit.door_started;
inline constexpr auto& info_line = kit.info_line;
inline constexpr int16_t& chain_flag_12 = kit.chain_flag_12;
inline constexpr int16_t& chain_flag_13 = kit.chain_flag_13;
inline constexpr uint8_t& speed_unreadable = kit.speed_unreadable;

} // namespace doorkit
