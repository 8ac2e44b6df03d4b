/*
 * Defines the hook variables at namespace scope, so each starts zero.
 */
#include "kit/session/door_hooks.h"

void (*door_on_exit)(int16_t exit_code);
bool (*door_on_time_warning)(int minutes);
bool (*door_on_idle_warning)(int seconds);
uint16_t door_sysop_key;
void (*door_on_sysop_key)();

uint8_t doorkit::exit_hook_called;
