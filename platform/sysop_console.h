// What both real platforms' sysop consoles share: how often they are drawn, the keys they
// hold, how the screen fits a console of another size, who may have the shell and what
// the sysop is told when it starts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen/screen.h"

namespace doorkit {

constexpr int64_t console_draw_interval_ms = 40; // quickest redraw: a listing's pages come faster
constexpr size_t console_key_queue_size = 16;    // keys taken from the keyboard, not yet the kit's

// The keys taken from the keyboard and not yet the kit's, oldest first.
struct console_key_queue {
    uint16_t keys[console_key_queue_size];
    size_t start = 0, count = 0;

    bool full() const { return count >= console_key_queue_size; }
    uint16_t front() const { return count > 0 ? keys[start] : 0; } // 0: none
    void push(uint16_t key)
    {
        keys[(start + count) % console_key_queue_size] = key;
        ++count;
    }
    uint16_t take() // 0: none
    {
        if (count == 0)
            return 0;
        const uint16_t key = keys[start];
        start = (start + 1) % console_key_queue_size;
        --count;
        return key;
    }
    void clear() { count = 0; }
};

// Milliseconds from `now_ms` until a console drawn at `last_draw_ms` is due to be drawn again,
// or -1 while nothing `changed`.
constexpr int console_draw_due_ms(bool changed, int64_t last_draw_ms, int64_t now_ms)
{
    if (!changed)
        return -1;
    const int64_t left = last_draw_ms + console_draw_interval_ms - now_ms;
    return left > 0 ? static_cast<int>(left) : 0;
}

// The line a console of `columns` columns, narrower than the screen, shows alone: cut at the
// right it would hide half the status line and every table's last columns.
inline int console_too_narrow(char* text, size_t size, int columns)
{
    return std::snprintf(
        text, size, "The console needs %d columns; this terminal has %d.", screen_columns, columns);
}

// The screen's top rows a console of `rows` rows leaves out: a short one keeps the two status
// rows whole at its bottom, and the door's window gives up its top rows (24 rows, the usual
// default, lose row 1). A taller one shows the screen at its top.
constexpr int console_hidden_rows(int rows)
{
    constexpr int status_rows = 2;
    return rows >= screen_rows ? 0 : screen_rows - (rows > status_rows ? rows : status_rows);
}

// The shell hotkey gives a shell on the BBS machine, so only where the sysop said so with
// DOOR_SHELL=1 (and, each platform sees to it, on a console that is drawn).
inline bool shell_allowed()
{
    const char* allowed = std::getenv("DOOR_SHELL");
    return allowed != nullptr && std::strcmp(allowed, "1") == 0;
}

// The sysop's own console only: a bare prompt would not say how the door comes back.
constexpr char shell_way_back[] =
    "\r\nDoorKit: a shell for the sysop; type exit to come back to the door.\r\n";

} // namespace doorkit
