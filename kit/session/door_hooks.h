// What a door can have the kit call at the moments the kit handles; each unset (nullptr) by
// default.
#pragma once
#include <cstdint>

#include "kit/session/kit_state.h"

// Called once, before the session ends for any reason, with the exit code: for the door to
// save its own data. What it sends still goes out, but no poll runs and no key comes.
inline constexpr auto& door_on_exit = kit.door_on_exit;
// Called at each time-left warning with the minutes left; true when the door has said it
// itself, and the kit's own text is left out.
inline constexpr auto& door_on_time_warning = kit.door_on_time_warning;
// Called at the inactivity warning with the seconds left before the session ends; true when
// the door has said it itself, and the kit's own text is left out.
inline constexpr auto& door_on_idle_warning = kit.door_on_idle_warning;
// The door's own sysop hotkey, a BIOS key word (0: none), tested after the kit's rows; its
// action runs inside the poll, so what it sends goes out but no key comes while it runs.
inline constexpr auto& door_sysop_key = kit.door_sysop_key;
inline constexpr auto& door_on_sysop_key = kit.door_on_sysop_key;
