// The screen model's output of a run of bytes at once, in any window and from any cursor, must
// leave the screen that the same bytes give one at a time, with one change of generation for
// each call that changed a cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/screen/screen.h"

using namespace doorkit;

namespace {

bool same(const screen_model& a, const screen_model& b)
{
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.column == b.column &&
           a.row == b.row && a.bells == b.bells && a.attribute == b.attribute;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t head = 7;
    if (size < head)
        return 0;
    // The first bytes choose the window, the cursor in it and the attribute.
    const int left = 1 + data[0] % screen_columns;
    const int right = left + data[1] % (screen_columns - left + 1);
    const int top = 1 + data[2] % screen_rows;
    const int bottom = top + data[3] % (screen_rows - top + 1);
    screen_model at_once;
    screen_reset(at_once);
    screen_set_window(at_once, left, top, right, bottom);
    screen_move_cursor(at_once, 1 + data[4] % (right - left + 1), 1 + data[5] % (bottom - top + 1));
    at_once.attribute = data[6];
    screen_model by_byte = at_once;
    // Then a length byte before each call's bytes.
    for (size_t i = head; i < size;) {
        const size_t length = data[i++];
        const size_t count = length < size - i ? length : size - i;
        const auto* bytes = reinterpret_cast<const char*>(data + i);
        const uint32_t before = by_byte.generation;
        for (size_t k = 0; k < count; ++k)
            screen_put_char(by_byte, data[i + k]);
        const uint32_t at_once_before = at_once.generation;
        screen_put_bytes(at_once, bytes, count);
        i += count;
        if (!same(at_once, by_byte))
            std::abort();
        if (at_once.generation - at_once_before != (by_byte.generation != before ? 1u : 0u))
            std::abort();
        if (at_once.row < at_once.top || at_once.row > at_once.bottom ||
            at_once.column < at_once.left || at_once.column > at_once.right)
            std::abort();
    }
    return 0;
}
