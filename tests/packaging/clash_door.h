// A door with names of its own that the kit uses inside: they must neither clash at link time
// nor be touched by the kit.
#pragma once
#include <cstddef>
#include <cstdint>

extern int input_length;
extern char info_line[256];
extern uint8_t current_colour;
extern int kit;
uint32_t clock_ticks();
void screen_reset();
int key_decode(const uint8_t* bytes, size_t size, bool settled, uint16_t& key, size_t& used);
int64_t monotonic_ms();
int sim();

// Shows the door's own values to the caller and ends with exit code 9 when none of them was
// changed by the kit, else with 8.
[[noreturn]] void clash_door();
