// The kit's one session and its internal state, defined once.
#include "kit/session/kit_state.h"

constinit door_session_record door_session{};

namespace doorkit {

constinit kit_state kit;

} // namespace doorkit

// The door's hooks live with the rest of the kit's state, so that a reset clears them too.
void (*&door_on_exit)(int16_t exit_code) = doorkit::kit.door_on_exit;
bool (*&door_on_time_warning)(int minutes) = doorkit::kit.door_on_time_warning;
bool (*&door_on_idle_warning)(int seconds) = doorkit::kit.door_on_idle_warning;
uint16_t& door_sysop_key = doorkit::kit.door_sysop_key;
void (*&door_on_sysop_key)() = doorkit::kit.door_on_sysop_key;
void (*&door_on_screen_back)() = doorkit::kit.door_on_screen_back;
door_option_hook& door_on_option = doorkit::kit.door_on_option;
const char*& door_options_usage = doorkit::kit.door_options_usage;
