// The status line: two rows at the bottom of the local screen for the sysop alone.
#pragma once

// The full draw of the normal page; nothing while `status_line` is clear.
void door_status_line();
// Rewrites the fields of the normal page that change.
void door_status_refresh();
// Shows the help page in row 24.
void door_status_help();
