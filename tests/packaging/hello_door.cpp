// The small door built against the installed kit.
#include "hello_door.h"

#include <doorkit/door.h>

void hello_door()
{
    door_start();
    door_set_colour(0x0E);
    door_printf("Hello, %s!\n\r", door_session.user_name);
    door_set_colour(0x07);
    door_shutdown(7, 0);
}
