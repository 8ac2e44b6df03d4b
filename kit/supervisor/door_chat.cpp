#include "kit/supervisor/door_chat.h"

void door_chat() {}
void door_shell() {}
