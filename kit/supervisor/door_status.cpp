#include "kit/supervisor/door_status.h"

void door_status_line() {}
void door_status_refresh() {}
void door_status_help() {}
