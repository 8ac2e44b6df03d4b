// DOOR.SYS.
#include "kit/formats/formats.h"

bool door_read_door_sys() { return false; }
void door_write_door_sys() {}
