// Text in parts of several colours, sent as one burst: a listing's row, or a page of rows.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

struct coloured_part {
    uint8_t colour;
    const char* bytes;
    size_t count;
};

// Sends each part in its colour, as door_set_colour and door_send (with local echo) would, in
// the same bytes on the line and the local screen; but the kit polls once before the parts and
// once after them, not around each colour code and text. A full line still polls as it waits.
void send_coloured(const coloured_part* parts, size_t count);

} // namespace doorkit
