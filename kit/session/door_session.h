// The kit's one session record, shared by the kit and the application, and the kit state
// that several parts of the kit share.
#pragma once
#include <cstdint>

#include "kit/session/kit_state.h"
#include "kit/session/session_record.h"

inline constexpr door_session_record& door_session = kit.door_session;
inline constexpr uint8_t& door_started = kit.door_started;
inline constexpr auto& info_line = kit.info_line;
inline constexpr int16_t& chain_flag_12 = kit.chain_flag_12;
inline constexpr int16_t& chain_flag_13 = kit.chain_flag_13;
inline constexpr uint8_t& speed_unreadable = kit.speed_unreadable;

// Prepares the kit for this run's caller; only the first call does anything.
void door_start();
// Writes the caller information back, releases the line, restores the screen and ends the
// program with the low 8 bits of `exit_code`; a nonzero `hang_up` drops the line first.
[[noreturn]] void door_shutdown(int16_t exit_code, uint8_t hang_up);
