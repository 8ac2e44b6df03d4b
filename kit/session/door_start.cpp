#include "kit/session/door_session.h"

void door_start()
{
    if (door_started)
        return;
    door_started = 1;
}
