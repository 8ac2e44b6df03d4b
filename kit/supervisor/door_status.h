// The status line: two rows at the bottom of the local screen for the sysop alone.
#pragma once

#include "doorkit/door.h"

namespace doorkit {

// Rewrites the fields of the normal page that change; nothing while `status_line` is clear.
void door_status_refresh();
// Shows the help page in row 24.
void door_status_help();
// The minutes on row 25, which the help page leaves in view: a time hotkey shows at once there.
void door_status_minutes();
// Keep the console's window, attribute and cursor in one slot, and set them back, so that
// drawing outside the door's window leaves the door's output where it was.
void door_save_window();
void door_restore_window();

} // namespace doorkit
