// The clash door's own globals, named as the kit's internals are.
#include "clash_door.h"

#include <doorkit/door.h>

#include <cstring>

// Gives the door globals and functions with fixed values of its own, then runs a short greeting
// through the kit. clash_door compares each value afterwards and turns the outcome into the exit
// code.
int input_length = 11;
char info_line[256] = "the door's own line";
uint8_t current_colour = 0x0B;
int kit = 12;

namespace {

int resets = 0;

} // namespace

uint32_t clock_ticks() { return 13; }
void screen_reset() { ++resets; }
int key_decode(const uint8_t*, size_t size, bool, uint16_t& key, size_t& used)
{
    key = 14;
    used = size;
    return 0;
}
int64_t monotonic_ms() { return 15; }
int sim() { return 16; }

void clash_door()
{
    door_start();
    door_set_colour(current_colour);
    door_printf("Hello, %s! %s\n\r", door_session.user_name, info_line);
    door_set_colour(door_colour::light_grey);

    uint16_t key = 0;
    size_t used = 0;
    // Checked after the kit has started, coloured and printed. The key_decode call must stay ahead
    // of the tests of key and used, since it fills them with 14 and the size passed, 1.
    const bool own = input_length == 11 && std::strcmp(info_line, "the door's own line") == 0 &&
                     current_colour == 0x0B && kit == 12 && clock_ticks() == 13 &&
                     key_decode(nullptr, 1, true, key, used) == 0 && key == 14 && used == 1 &&
                     monotonic_ms() == 15 && sim() == 16 && resets == 0;
    door_shutdown(own ? 9 : 8, 0);
}
