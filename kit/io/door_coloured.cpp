// Coloured parts sent as one burst: the codes and bytes door_set_colour and door_send would
// send, gathered for the line, with one poll before them and one after.
#include "kit/io/door_coloured.h"

#include <cstring>

#include "doorkit/door.h"
#include "kit/io/door_charset.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "platform/console.h"

using namespace doorkit;

namespace {

constexpr size_t burst_size = 1024; // the line's bytes gathered before they go out

struct burst {
    char bytes[burst_size];
    size_t length = 0;

    void flush()
    {
        if (length != 0)
            door_send(bytes, length, false);
        length = 0;
    }
    void add(const char* more, size_t count)
    {
        if (length + count > sizeof bytes)
            flush();
        if (count > sizeof bytes) {
            door_send(more, count, false);
            return;
        }
        std::memcpy(bytes + length, more, count);
        length += count;
    }
};

// The codes door_set_colour sends, and the colour it leaves on the local screen and in the kit.
void add_colour(burst& line, uint8_t attribute)
{
    if (door_session.avatar && attribute != kit.current_colour) {
        kit.current_colour = attribute;
        console_set_attribute(attribute);
        char code[avatar_colour_size];
        avatar_colour_code(attribute, code);
        line.add(code, sizeof code);
    }
    if (!door_session.ansi)
        return;
    char sequence[colour_sequence_size];
    line.add(sequence, ansi_colour_codes(attribute, sequence));
    kit.current_colour = attribute;
    console_set_attribute(attribute);
}

} // namespace

void doorkit::send_coloured(const coloured_part* parts, size_t count)
{
    if (!kit.door_started)
        door_start();
    door_kernel();
    kit.polls_held = 1;
    // The sysop's screen takes each part as its codes and bytes join the line's; the line
    // gets them in one send, or a few where they pass the burst. For a UTF-8 caller codes and
    // text go apart, since a text with a letter from 80h up is sent all as glyphs.
    const bool apart = caller_takes_utf8();
    burst line;
    for (size_t i = 0; i < count; ++i) {
        add_colour(line, parts[i].colour);
        if (apart)
            line.flush();
        console_put_bytes(parts[i].bytes, parts[i].count);
        line.add(parts[i].bytes, parts[i].count);
        if (apart)
            line.flush();
    }
    line.flush();
    kit.polls_held = 0;
    door_kernel();
}
