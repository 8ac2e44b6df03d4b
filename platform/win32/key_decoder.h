// Turns the key events of the Win32 console into BIOS key words (scan code high, character
// low): the same words the POSIX terminal's bytes give, so every hotkey works alike. Pure.
#pragma once
#include <windows.h>

#include <cstdint>

namespace doorkit {

// The key word of `event`, or 0 for an event that is no key of ours (a release, Shift alone,
// a key the PC has not).
uint16_t key_of_event(const KEY_EVENT_RECORD& event);

} // namespace doorkit
