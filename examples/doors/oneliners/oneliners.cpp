/*
 * One visit from start to end: the session starts, the newest lines are read into a static record,
 * made printable and sent, and then the caller is asked for a line. A line that is not blank goes
 * to the file behind the caller's name. Reading and adding are separate calls with the prompt
 * between them, so other nodes may add lines while this caller types.
 */
#include <doorkit/door.h>

#include <cstdio>
#include <cstring>

#include "oneliners.h"

namespace {

wall_lines shown; // a static record: nothing on the stack that the kit's end would skip

void show_wall(const char* path)
{
    // A failed read ends only the listing: the caller is still asked for a line.
    if (!wall_read(path, wall_shown, shown)) {
        door_set_colour(door_colour::light_red);
        door_send_string("The wall cannot be read just now.\n\r");
        return;
    }
    if (shown.count == 0) {
        door_set_colour(door_colour::light_grey);
        door_send_string("Nobody has written on the wall yet.\n\r");
    }
    for (int i = 0; i < shown.count; ++i) {
        // Another node's line may hold anything: control bytes are not sent as they are.
        for (char* c = shown.line[i]; *c != '\0'; ++c)
            if (static_cast<unsigned char>(*c) < ' ' || *c == 0x7F)
                *c = '?';
        door_set_colour(i % 2 == 0 ? door_colour::light_green : door_colour::green);
        door_printf("%s\n\r", shown.line[i]);
    }
}

// Skips the leading spaces and looks at what follows: both "" and "   " end at the terminator, "
// a" does not.
bool blank(const char* text) { return text[std::strspn(text, " ")] == '\0'; }

} // namespace

void oneliners(const char* path)
{
    door_session.status_line = 1;
    door_start();
    door_clear_screen();
    door_set_colour(door_colour::yellow);
    door_send_string("The One-Liner Wall\n\r\n\r");
    show_wall(path);

    door_set_colour(door_colour::light_grey);
    door_printf("\n\rYour line, %s (Enter for none):\n\r> ", door_session.user_name);
    char text[wall_text_most + 1];
    door_input_str(text, wall_text_most, ' ', '~');
    if (!blank(text)) {
        char line[wall_line_size];
        // wall_add keeps 126 characters of this. With a text of 60 and the ": ", a name of up to
        // 64 leaves the text whole.
        std::snprintf(line, sizeof line, "%s: %s", door_session.user_name, text);
        if (wall_add(path, line)) {
            door_set_colour(door_colour::light_cyan);
            door_send_string("Your line is on the wall. Thanks!\n\r");
        } else {
            door_set_colour(door_colour::light_red);
            door_send_string("Sorry, the wall cannot be written just now.\n\r");
        }
    }
    door_set_colour(door_colour::light_grey);
    door_shutdown(0, 0);
}
