// The input ring: keys from the line and the local keyboard, with escape sequences turned
// into key codes before the door sees them.
#include "kit/io/door_keys.h"

#include <cstring>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/io/key_sequences.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "platform/clock.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr uint8_t esc = 0x1B;

int ring_room()
{
    return (kit.input_read - kit.input_write - 1 + input_ring_size) % input_ring_size;
}

// Decoding sits between the line and the ring: a sequence enters the ring only once it is
// whole, every byte of it beside the sequence's key word in the first byte's slot and 0 in
// the others. So door_get_key still gives the bytes as they came, while door_read_key, and
// the kit's own input calls on it, never take a byte of a sequence for a character. Only a
// lone Esc waits (key_settle_ms), and a cursor report never enters at all.
void enter_sequence(const key_sequence& sequence, const uint8_t* bytes)
{
    if (sequence.report) {
        kit.cursor_report_row = sequence.row;
        kit.cursor_report_column = sequence.column;
        return;
    }
    // A whole sequence or nothing of it, as a full ring drops a byte.
    if (ring_room() < sequence.used)
        return;
    door_push_key_word(bytes[0], sequence.key);
    for (uint8_t i = 1; i < sequence.used; ++i)
        door_push_key_word(bytes[i], 0);
}

void decode_pending(bool settled)
{
    size_t start = 0;
    while (start < kit.key_pending_count) {
        key_sequence sequence{};
        const key_scan scan = key_sequence_decode(
            kit.key_pending + start, kit.key_pending_count - start, settled, sequence);
        if (scan == key_scan::need_more)
            break;
        if (scan == key_scan::not_sequence) {
            door_push_key_word(kit.key_pending[start], plain_key_word(kit.key_pending[start]));
            ++start;
            continue;
        }
        enter_sequence(sequence, kit.key_pending + start);
        start += sequence.used;
    }
    kit.key_pending_count = static_cast<uint8_t>(kit.key_pending_count - start);
    std::memmove(kit.key_pending, kit.key_pending + start, kit.key_pending_count);
}

} // namespace

void door_push_key_word(uint8_t byte, uint16_t key)
{
    const auto next = static_cast<uint8_t>((kit.input_write + 1) % input_ring_size);
    if (next == kit.input_read)
        return;
    kit.input_ring[kit.input_write] = byte;
    kit.input_words[kit.input_write] = key;
    kit.input_write = next;
}

uint16_t plain_key_word(uint8_t byte)
{
    if (byte == 0)
        return 0;
    // Today's terminals send DEL for Backspace.
    if (byte == 0x7F)
        return door_key::backspace;
    if (byte >= 0x80)
        return door_key::word(0, byte);
    return door_key::of(static_cast<char>(byte));
}

void caller_key_byte(uint8_t byte)
{
    if (kit.key_pending_count == 0 && byte != esc) {
        door_push_key_word(byte, plain_key_word(byte));
        return;
    }
    kit.key_pending[kit.key_pending_count++] = byte;
    decode_pending(false);
    if (kit.key_pending_count != 0)
        kit.key_pending_since = clock_ms();
}

void caller_keys_settle()
{
    if (kit.key_pending_count != 0 && clock_ms() - kit.key_pending_since >= key_settle_ms)
        decode_pending(true);
}

uint32_t caller_keys_due_ticks()
{
    if (kit.key_pending_count == 0)
        return UINT32_MAX;
    const int64_t left = kit.key_pending_since + key_settle_ms - clock_ms();
    return left > 0 ? ms_in_ticks(left) : 0;
}

void caller_keys_clear() { kit.key_pending_count = 0; }

uint16_t door_pop_key_word()
{
    while (kit.input_read != kit.input_write) {
        const uint16_t key = kit.input_words[kit.input_read];
        (void)door_pop_key();
        if (key != 0)
            return key;
    }
    return 0;
}

bool keys_can_come() { return !kit.kernel_busy; }

} // namespace doorkit

uint16_t door_read_key()
{
    if (!kit.door_started)
        door_start();
    for (;;) {
        door_kernel();
        const uint16_t key = door_pop_key_word();
        if (key != 0 || !keys_can_come())
            return key;
        door_kernel_wait();
    }
}

uint16_t door_wait_key(int32_t milliseconds)
{
    if (!kit.door_started)
        door_start();
    const int64_t end = clock_ms() + (milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        door_kernel();
        const uint16_t key = door_pop_key_word();
        if (key != 0 || !keys_can_come())
            return key;
        const int64_t left = end - clock_ms();
        if (left <= 0)
            return 0;
        kernel_wait_at_most(ms_in_ticks(left));
    }
}
