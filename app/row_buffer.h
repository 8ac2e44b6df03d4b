// A row of the listing built in place and sent in one call, as door_printf would have made it
// with %s, %Ns and %-Ns, but without its formatting on every row.
#pragma once
#include <cstddef>

namespace vok {

constexpr size_t row_capacity = 254; // door_printf's cut: what would pass it is lost

struct row_buffer {
    char bytes[row_capacity];
    size_t length = 0;
};

// As %s: the text up to its NUL.
void row_add(row_buffer& row, const char* text);
// `count` spaces.
void row_add_spaces(row_buffer& row, size_t count);
// As %Ns: spaces before the text up to `width`; a longer text is kept whole.
void row_add_right(row_buffer& row, const char* text, size_t width);
// As %-Ns: spaces after the text up to `width`; a longer text is kept whole.
void row_add_left(row_buffer& row, const char* text, size_t width);
// Sends the row to the caller and the local screen, and empties it.
void row_send(row_buffer& row);

} // namespace vok
