// The local screen's reading of a screen file's ANSI and AVATAR codes, on any bytes a file
// may hold, in any window: the cursor stays in the window and nothing outside it changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/screen/screen.h"
#include "platform/screen/screen_codes.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // The first bytes choose the codes taken and the window's bottom row.
    const bool ansi = data[0] & 1, avatar = data[0] & 2;
    const int bottom = 1 + data[1] % screen_rows;
    const int top = 1 + data[2] % bottom;
    screen_model screen;
    screen_reset(screen);
    screen_set_window(screen, 1, top, screen_columns, bottom);
    doorkit::screen_codes codes;
    doorkit::screen_codes_begin(codes, ansi, avatar);
    for (size_t i = 3; i < size; ++i) {
        doorkit::screen_codes_put(screen, codes, data[i]);
        if (screen.row < screen.top || screen.row > screen.bottom || screen.column < screen.left ||
            screen.column > screen.right)
            std::abort();
    }
    for (int row = 1; row <= screen_rows; ++row)
        if (row < top || row > bottom)
            for (const screen_cell& cell : screen.cells[row - 1])
                if (cell.character != ' ' || cell.attribute != 0x07)
                    std::abort();
    return 0;
}
