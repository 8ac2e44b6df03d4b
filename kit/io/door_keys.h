// Keys as words: the caller's sequences decoded on their way into the ring, and the ring read
// a key at a time.
#pragma once
#include <cstdint>

namespace doorkit {

// How long a lone Esc from the caller waits for the rest of a sequence before it is the Esc
// key. Terminals send a key's sequence in one write, so its bytes come far closer together.
constexpr int64_t key_settle_ms = 100;

// Puts a byte and its key word into the ring; a full ring drops it.
void door_push_key_word(uint8_t byte, uint16_t key);
// The key word of a byte that is a key of its own: 0 for NUL, which is none.
uint16_t plain_key_word(uint8_t byte);
// A byte from the caller on its way into the ring (the poll's one call for each).
void caller_key_byte(uint8_t byte);
// Run by each poll after the caller's bytes: a sequence left unfinished for key_settle_ms is
// taken as it stands.
void caller_keys_settle();
// Ticks until an unfinished sequence settles; UINT32_MAX when there is none.
uint32_t caller_keys_due_ticks();
// Forgets an unfinished sequence (door_clear_input).
void caller_keys_clear();

// The oldest key word in the ring, or 0 when none waits; bytes that are no key are passed
// over.
uint16_t door_pop_key_word();
// False while no key can come: inside a poll (the door's exit or hotkey hook), where a key
// read would wait for ever. The reads then return at once with what they have.
bool keys_can_come();

} // namespace doorkit
