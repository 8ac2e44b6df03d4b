// What a door can have the kit call at the moments the kit handles; each unset (nullptr) by
// default.
#pragma once
#include <cstdint>

// Called once, before the session ends for any reason, with the exit code: for the door to
// save its own data. What it sends still goes out, but no poll runs and no key comes.
extern void (*door_on_exit)(int16_t exit_code);
// Called at each time-left warning with the minutes left; true when the door has said it
// itself, and the kit's own text is left out.
extern bool (*door_on_time_warning)(int minutes);
// Called at the inactivity warning with the seconds left before the session ends; true when
// the door has said it itself, and the kit's own text is left out.
extern bool (*door_on_idle_warning)(int seconds);
// The door's own sysop hotkey, a BIOS key word (0: none), tested after the kit's: it runs
// inside the poll, so what it sends goes out but no key comes while it runs.
extern uint16_t door_sysop_key;
extern void (*door_on_sysop_key)();

namespace doorkit {

extern uint8_t exit_hook_called; // door_on_exit has run: a later end does not call it again

} // namespace doorkit
