// Door input: keys from the caller and the sysop arrive in one ring, filled by the poll.
#pragma once
#include <cstdint>

#include "kit/session/kit_state.h"

inline constexpr auto& input_ring = kit.input_ring;
inline constexpr uint8_t& input_write = kit.input_write;
inline constexpr uint8_t& input_read = kit.input_read;

// Most of today's terminals send DEL (7Fh) for Backspace where BBS terminals send 08h: line
// input and chat take either as 08h.
inline uint8_t door_backspace_key(uint8_t key) { return key == 0x7F ? 0x08 : key; }

// The oldest byte of the ring, or 0 when it is empty.
uint8_t door_pop_key();
// The oldest byte after one poll; with `wait`, polls until a byte other than 0 comes.
uint8_t door_get_key(bool wait);
// Reads a line of at most `max_length` characters from `lowest` to `highest` into `buffer`,
// which holds max_length + 1 bytes, echoing what it takes.
void door_input_str(char* buffer, int max_length, uint8_t lowest, uint8_t highest);
// Throws away what was typed ahead, in the ring and in the driver.
void door_clear_input();
// Pauses for between seconds - 1 and `seconds` seconds, without polling.
void door_sleep(int seconds);
