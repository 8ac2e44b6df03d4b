// SFDOORS.DAT.
#include "kit/formats/formats.h"

bool door_read_sfdoors_dat() { return false; }
void door_write_sfdoors_dat() {}
