// CALLINFO.BBS.
#include "kit/formats/formats.h"

bool door_read_callinfo_bbs() { return false; }
