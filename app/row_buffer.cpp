// Builds a listing row in a fixed buffer; text past its end is cut, never overflowed.
#include "app/row_buffer.h"

#include <cstring>

#include <doorkit/door.h>

namespace vok {

namespace {

void add_bytes(row_buffer& row, const char* bytes, size_t count)
{
    // Cannot wrap: both helpers add at most the room left, so the length stays within 254. With
    // 250 bytes held, a 10-byte text adds its first 4.
    const size_t room = row_capacity - row.length;
    if (count > room)
        count = room;
    std::memcpy(row.bytes + row.length, bytes, count);
    row.length += count;
}

void add_spaces(row_buffer& row, size_t count)
{
    const size_t room = row_capacity - row.length;
    if (count > room)
        count = room;
    std::memset(row.bytes + row.length, ' ', count);
    row.length += count;
}

} // namespace

void row_add(row_buffer& row, const char* text) { add_bytes(row, text, std::strlen(text)); }

void row_add_spaces(row_buffer& row, size_t count) { add_spaces(row, count); }

void row_add_right(row_buffer& row, const char* text, size_t width)
{
    const size_t length = std::strlen(text);
    // Without this test the unsigned subtraction would wrap for a text longer than `width`.
    if (length < width)
        add_spaces(row, width - length);
    add_bytes(row, text, length);
}

void row_add_left(row_buffer& row, const char* text, size_t width)
{
    const size_t length = std::strlen(text);
    add_bytes(row, text, length);
    // If the row cut the text it is already full, and these spaces are dropped too.
    if (length < width)
        add_spaces(row, width - length);
}

void row_send(row_buffer& row)
{
    // No NUL ends the row's bytes, so their count goes with them.
    door_send(row.bytes, row.length, true);
    row.length = 0;
}

} // namespace vok
