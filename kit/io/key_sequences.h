// Turns what a caller's terminal sends for cursor and editing keys (ANSI, VT100, xterm,
// PuTTY, SyncTERM, web terminals) into the key words the sysop's keyboard gives. Pure: bytes
// in, key words out; the kit's caller input (door_keys.cpp) holds the bytes between polls.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

// The longest sequence waited for: a longer one is no key and is dropped as it stands.
constexpr size_t key_sequence_most = 16;

struct key_sequence {
    uint16_t key;    // the key word; 0: a complete sequence that is no key the kit knows
    uint8_t used;    // bytes the sequence took
    bool report;     // a cursor position report (Esc [ row ; column R): the terminal's answer
    uint16_t row;    // the report's row and column, from 1
    uint16_t column; //
};

enum class key_scan : int8_t {
    complete = 0,     // `out` holds one whole sequence: its key, or no key
    need_more = 1,    // the bytes so far begin a sequence: wait for more
    not_sequence = -1 // bytes[0] begins none: it is a plain byte of its own
};

// Decodes the sequence at the front of `bytes`. With `settled` (no further byte came within
// key_settle_ms) nothing is need_more: a lone Esc is then the Esc key, and a sequence cut
// short is dropped. Only a complete sequence is applied; nothing is kept between calls.
key_scan key_sequence_decode(const uint8_t* bytes, size_t size, bool settled, key_sequence& out);

} // namespace doorkit
