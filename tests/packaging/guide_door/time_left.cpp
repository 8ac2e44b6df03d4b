// A "time left" door, written from docs/writing-a-door.md alone: it tells the caller who they
// are to the BBS and how long they may stay, and waits for a key.
#include <doorkit/door.h>

int main()
{
    door_session.status_line = 1;
    door_start();
    door_clear_screen();
    door_set_colour(0x1E);
    door_printf(" %-77s ", "Time left");
    door_set_colour(0x07);
    door_send_string("\n\r\n\r");
    door_set_colour(0x0B);
    door_printf("Hello, %s.\n\r", door_session.user_name);
    door_set_colour(0x07);
    door_printf("You have %d minutes left today, at security level %d.\n\r",
                door_session.time_left,
                door_session.security_level);
    door_send_string("Press any key to go back to the BBS...");
    door_get_key(true);
    door_send_string("\n\r");
    door_shutdown(0, 0);
}
