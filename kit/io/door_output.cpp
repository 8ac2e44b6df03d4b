// Everything the door sends: to the line (flow-controlled, never blocking the poll for long)
// and mirrored on the local screen, with colours as ANSI or AVATAR codes.
#include "kit/io/door_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "doorkit/door.h"
#include "kit/io/door_charset.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fossil.h"
#include "platform/wait.h"

using namespace doorkit;

namespace doorkit {

namespace {


// PC colour number to its ANSI foreground number; background is ten more.
constexpr int ansi_foreground[8] = {30, 34, 32, 36, 31, 35, 33, 37};

constexpr uint32_t give_up_ticks = 36; // about 2 seconds: how long a poll's own text waits for room

// Whether the line has room for the next byte. While it has none, the door's own sends keep
// the poll running, so that a caller who stops reading cannot hold the door past carrier
// loss, its clocks or the sysop's keys. A send from inside a poll cannot poll: it waits a
// short while and gives up, and so does every later one until the line takes bytes again.
bool room_on_line()
{
    const int8_t port = door_session.port;
    const uint32_t start = clock_ticks();
    while (!fossil_status(port).room) {
        if (kit.kernel_busy) {
            if (kit.line_given_up || clock_ticks() - start > give_up_ticks) {
                kit.line_given_up = 1;
                return false;
            }
            wait_ticks(1);
        } else {
            // What a hotkey runs from this poll (chat, a shell) sends with polls of its own.
            const uint8_t held = kit.polls_held;
            kit.polls_held = 0;
            door_kernel();
            door_kernel_wait();
            kit.polls_held = held;
        }
    }
    kit.line_full = 0;
    kit.line_given_up = 0;
    return true;
}

void send_avatar_colour(uint8_t attribute)
{
    char code[avatar_colour_size];
    avatar_colour_code(attribute, code);
    door_send(code, sizeof code, false);
}

} // namespace

} // namespace doorkit

void door_send(const char* bytes, size_t count, bool local_echo)
{
    if (!kit.door_started)
        door_start();
    if (caller_takes_utf8())
        door_send_utf8(bytes, count, local_echo);
    else
        door_send_as_is(bytes, count, local_echo);
}

void doorkit::door_send_as_is(const char* bytes, size_t count, bool local_echo)
{
    if (!kit.door_started)
        door_start();
    if (!kit.polls_held)
        door_kernel();
    // The local screen goes in step with the line: it shows what the line took, and the byte
    // that waits for room. A byte the line had no room for is lost; the screen still shows it.
    size_t sent = 0, shown = 0;
    const auto show_to = [&](size_t end) {
        if (local_echo && end > shown) {
            console_put_bytes(bytes + shown, end - shown);
            shown = end;
        }
    };
    while (door_session.baud_rate != 0 && sent < count) {
        if (kit.line_full) {
            show_to(sent + 1);
            if (!room_on_line())
                break;
        }
        const size_t left = count - sent;
        const size_t taken = fossil_transmit(
            door_session.port, reinterpret_cast<const uint8_t*>(bytes + sent), left);
        sent += taken;
        show_to(sent);
        kit.line_full = taken < left;
    }
    show_to(count);
    if (!kit.polls_held)
        door_kernel();
}

void door_send_string(const char* text) { door_send(text, std::strlen(text), true); }

void door_send_now()
{
    if (!kit.door_started)
        door_start();
    // A wait that lasts no time: the platform writes out what the lines hold and draws the
    // sysop's screen, as at every wait.
    wait_for_input(0);
}

void door_printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // A longer text is cut to the buffer: the caller gets its first 254 characters.
    char text[printf_buffer_size];
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    door_send_string(text);
}

void door_clear_screen()
{
    if (!kit.door_started)
        door_start();
    if ((door_session.user_attributes & 0x02) == 0)
        return;
    // BBS terminals clear on the form feed; xterm-style ones take it as a line feed and need
    // the ANSI clear and home after it.
    const char ansi_clear[] = "\x0c\x1b[2J\x1b[H";
    door_send(ansi_clear, door_session.ansi ? sizeof ansi_clear - 1 : 1, false);
    console_clear_window();
    door_more_start(); // a new page
    // An AVATAR terminal resets its colour on a form feed; send the current one again, which
    // door_set_colour would not, since to it the colour looks unchanged.
    if (door_session.avatar && kit.current_colour != no_colour)
        send_avatar_colour(kit.current_colour);
}

namespace doorkit {

namespace {

// Appends to the sequence's text what fits of `count` bytes, and ends it.
void append_to_sequence(char (&sequence)[colour_sequence_size], const char* bytes, size_t count)
{
    const size_t used = std::strlen(sequence);
    const size_t room = sizeof sequence - 1 - used;
    if (count > room)
        count = room;
    std::memcpy(sequence + used, bytes, count);
    sequence[used + count] = '\0';
}

constexpr size_t decimal_size = 11; // "-2147483648"

// `number` as %d writes it; its length.
size_t write_decimal(char (&digits)[decimal_size], int number)
{
    // The magnitude as unsigned, so that the most negative int has one too.
    auto magnitude = static_cast<unsigned>(number);
    if (number < 0)
        magnitude = 0u - magnitude;
    char reversed[decimal_size];
    size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t length = 0;
    if (number < 0)
        digits[length++] = '-';
    while (count > 0)
        digits[length++] = reversed[--count];
    return length;
}

} // namespace

void door_add_ansi_code(char (&sequence)[colour_sequence_size], int number)
{
    char code[2 + decimal_size]; // ESC [ or ;, then the number
    size_t length = 0;
    if (!kit.ansi_started) {
        sequence[0] = '\0';
        code[length++] = 0x1B;
        code[length++] = '[';
        kit.ansi_started = 1;
    } else {
        code[length++] = ';';
    }
    char digits[decimal_size];
    const size_t count = write_decimal(digits, number);
    std::memcpy(code + length, digits, count);
    append_to_sequence(sequence, code, length + count);
}

} // namespace doorkit

void doorkit::avatar_colour_code(uint8_t attribute, char (&code)[avatar_colour_size])
{
    code[0] = 0x16;
    code[1] = 0x01;
    code[2] = static_cast<char>(attribute);
}

size_t doorkit::ansi_colour_codes(uint8_t attribute, char (&sequence)[colour_sequence_size])
{
    kit.ansi_started = 0;
    sequence[0] = '\0';
    uint8_t current = kit.current_colour;
    const auto changed = [&](uint8_t mask) {
        return current == no_colour || (current & mask) != (attribute & mask);
    };
    const bool bright = attribute & door_colour::bright;
    const bool blink = attribute & door_colour::blink;

    // A reset is the only way to turn bright or blink off; after it every part must be sent.
    if (changed(door_colour::bright) && !bright) {
        door_add_ansi_code(sequence, 0);
        current = no_colour;
    }
    if (changed(door_colour::blink) && !blink) {
        door_add_ansi_code(sequence, 0);
        current = no_colour;
    }
    if (changed(door_colour::bright) && bright)
        door_add_ansi_code(sequence, 1);
    if (changed(door_colour::blink) && blink)
        door_add_ansi_code(sequence, 5);
    if (changed(door_colour::foreground_bits))
        door_add_ansi_code(sequence, ansi_foreground[attribute & door_colour::foreground_bits]);
    if (changed(door_colour::background_bits))
        door_add_ansi_code(sequence, ansi_foreground[door_colour::background_of(attribute)] + 10);

    if (!kit.ansi_started)
        return 0;
    append_to_sequence(sequence, "m", 1);
    return std::strlen(sequence);
}

void door_set_colour(uint8_t attribute)
{
    if (door_session.avatar && attribute != kit.current_colour) {
        kit.current_colour = attribute;
        console_set_attribute(attribute);
        send_avatar_colour(attribute);
    }
    if (!door_session.ansi)
        return;
    char sequence[colour_sequence_size];
    const size_t length = ansi_colour_codes(attribute, sequence);
    if (length != 0)
        door_send(sequence, length, false);
    kit.current_colour = attribute;
    console_set_attribute(attribute);
}
