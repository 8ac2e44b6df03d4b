// Code page 437 on the line: sent as is, or turned to UTF-8 (and typed UTF-8 back to bytes)
// for callers whose terminals speak it.
#include "kit/io/door_charset.h"

#include "kit/io/door_keys.h"
#include "kit/io/door_output.h"
#include "kit/session/kit_state.h"
#include "platform/console.h"

namespace doorkit {

namespace {

// Bytes turned and sent at a time: a row of the listing, or a door_printf text, is one block.
constexpr size_t utf8_block = 256;
constexpr uint8_t unknown_character = '?';

// The code page 437 byte a typed character comes in as. Glyphs that code page 437 shows in
// its control range (an arrow is Esc's) would be controls to the door: they come in as '?'.
uint8_t typed_byte(char32_t code)
{
    if (code < 0x80)
        return static_cast<uint8_t>(code);
    const int byte = cp437_from_unicode(code);
    return byte < 0x80 ? unknown_character : static_cast<uint8_t>(byte);
}

} // namespace

void door_send_utf8(const char* bytes, size_t count, bool local_echo)
{
    size_t high = 0;
    while (high < count && static_cast<uint8_t>(bytes[high]) < 0x80)
        ++high;
    if (high == count) {
        door_send_as_is(bytes, count, local_echo);
        return;
    }
    // On the stack: a poll inside the send may send a text of its own.
    char out[utf8_block * 3];
    for (size_t from = 0; from < count;) {
        const size_t n = count - from < utf8_block ? count - from : utf8_block;
        char* end = out;
        for (size_t i = 0; i < n; ++i)
            end = put_utf8(end, static_cast<uint8_t>(bytes[from + i]));
        door_send_as_is(out, static_cast<size_t>(end - out), false);
        if (local_echo)
            console_put_bytes(bytes + from, n);
        from += n;
    }
}

void door_take_caller_byte(uint8_t byte)
{
    if (!caller_takes_utf8() || (kit.utf8_held_count == 0 && byte < 0x80)) {
        caller_key_byte(byte);
        return;
    }
    uint8_t* held = kit.utf8_held;
    held[kit.utf8_held_count++] = byte;
    while (kit.utf8_held_count > 0) {
        char32_t code = 0;
        size_t used = 0;
        const int found = utf8_decode(held, kit.utf8_held_count, code, used);
        if (found == 1)
            return; // its rest comes in a later poll
        caller_key_byte(found == 0 ? typed_byte(code) : unknown_character);
        kit.utf8_held_count = static_cast<uint8_t>(kit.utf8_held_count - used);
        for (size_t i = 0; i < kit.utf8_held_count; ++i)
            held[i] = held[i + used];
    }
}

} // namespace doorkit
