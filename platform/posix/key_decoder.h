// Turns the bytes a terminal sends for keys into BIOS key words (scan code high, character
// low), so that the sysop's hotkeys work from a real keyboard. Pure: bytes in, keys out.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

// Decodes the key at the front of `bytes`. Returns 0 for success (`key` and `used` set),
// -1 for failure (`used` bytes are no key and are to be dropped) and 1 for partial (the
// bytes may begin a longer sequence: wait for more). `settled` says no more bytes came
// within the pause that ends a sequence: a lone Esc is then the Esc key and nothing is
// partial any more. Only a complete sequence is ever applied.
int key_decode(const uint8_t* bytes, size_t size, bool settled, uint16_t& key, size_t& used);

} // namespace doorkit
