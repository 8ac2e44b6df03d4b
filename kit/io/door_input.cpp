// The caller's and sysop's keys as the door reads them: one key, a line, a pause.
#include "kit/io/door_input.h"

#include "kit/io/door_charset.h"
#include "kit/io/door_keys.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "platform/clock.h"
#include "platform/fossil.h"
#include "platform/wait.h"

using namespace doorkit;

namespace doorkit {

namespace {

} // namespace

} // namespace doorkit

uint8_t door_pop_key()
{
    if (kit.input_read == kit.input_write)
        return 0;
    const uint8_t byte = kit.input_ring[kit.input_read];
    kit.input_read = static_cast<uint8_t>((kit.input_read + 1) % input_ring_size);
    return byte;
}

uint8_t door_get_key(bool wait)
{
    if (!kit.door_started)
        door_start();
    for (;;) {
        door_kernel();
        const uint8_t byte = door_pop_key();
        if (byte != 0 || !wait || !keys_can_come())
            return byte;
        if (kit.input_read == kit.input_write)
            door_kernel_wait();
    }
}

void door_input_str(char* buffer, int max_length, uint8_t lowest, uint8_t highest)
{
    kit.input_length = 0;
    if (!kit.door_started)
        door_start();
    for (;;) {
        // A key with no character (a cursor key) stores nothing.
        const uint16_t word = door_read_key();
        const uint8_t key = door_backspace_key(door_key::character(word));
        if (key == '\r' || word == 0) {
            buffer[kit.input_length] = '\0';
            door_send_string("\n\r");
            return;
        }
        if (key == '\b' && kit.input_length > 0) {
            door_send_string("\b \b");
            --kit.input_length;
            continue;
        }
        if (key >= lowest && key <= highest && kit.input_length < max_length) {
            const char echo[] = {static_cast<char>(key), '\0'};
            door_send_string(echo);
            buffer[kit.input_length++] = static_cast<char>(key);
        }
    }
}

void door_clear_input()
{
    kit.input_write = 0;
    kit.input_read = 0;
    caller_charset_clear();
    caller_keys_clear();
    if (!kit.door_started)
        door_start();
    if (door_session.baud_rate != 0)
        fossil_purge_input(door_session.port);
    door_kernel();
}

void door_sleep(int seconds)
{
    if (seconds <= 0)
        return;
    const uint32_t start = clock_seconds();
    const uint32_t end = start + static_cast<uint32_t>(seconds);
    // Sleep a tick at a time rather than spin. A clock that went back (midnight) ends the
    // pause, where a wait for the old end would last the whole day.
    for (uint32_t now = start; now < end && now >= start; now = clock_seconds())
        wait_ticks(1);
}
