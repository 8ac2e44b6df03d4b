// The waits on Windows: between polls, WaitForMultipleObjects on the lines, the console's
// input and the end request, and a plain sleep. What a wait reads goes into the lines' and
// the console's own buffers, where the next status, receive or key check finds it.
#include "platform/clock.h"
#include "platform/wait.h"
#include "platform/win32/win32.h"

namespace doorkit {

namespace {

constexpr DWORD most_handles = 16; // ten ports, the sender's room, the console and the end
constexpr int64_t look_ms = 10;    // how often a line that cannot be waited on is looked at

bool input_waiting() { return lines_ready() || terminal_key_ready() || end_requested(); }

DWORD timeout_of(int64_t left_ms)
{
    const int draw = terminal_draw_ms();
    int64_t timeout = left_ms > 0 ? left_ms : 0;
    if (draw >= 0 && draw < timeout)
        timeout = draw;
    return static_cast<DWORD>(timeout);
}

} // namespace

void wait_for_input(uint32_t ticks)
{
    terminal_settle();
    terminal_draw();
    lines_flush();
    const waiting_on_lines waiting;
    // A wait for a tick lasts until the tick count shows it, whose steps are up to 16 ms.
    const int64_t deadline = monotonic_ms() + (ticks == 0 ? 0 : ticks_in_ms(ticks) + 17);
    while (!input_waiting()) {
        const int64_t left = deadline - monotonic_ms();
        if (left <= 0)
            return;
        HANDLE handles[most_handles];
        bool look_soon = false;
        DWORD count = static_cast<DWORD>(lines_wait_handles(handles, most_handles - 2, look_soon));
        const DWORD lines_count = count;
        handles[count++] = end_request_handle();
        const HANDLE console = terminal_wait_handle();
        if (console != nullptr)
            handles[count++] = console;
        const DWORD woke = WaitForMultipleObjects(
            count, handles, FALSE, timeout_of(look_soon && left > look_ms ? look_ms : left));
        if (woke == WAIT_FAILED)
            return;
        if (look_soon || (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + lines_count))
            lines_after_wait();
        if (console != nullptr)
            terminal_after_wait();
        terminal_draw(); // what came since
    }
}

void wait_ticks(uint32_t ticks)
{
    // A pause shows what the door sent before it, on the line and on the console.
    terminal_draw();
    lines_flush();
    const waiting_on_lines waiting;
    const int64_t deadline = monotonic_ms() + ticks_in_ms(ticks);
    for (int64_t left = deadline - monotonic_ms(); left > 0; left = deadline - monotonic_ms()) {
        WaitForSingleObject(end_request_handle(), timeout_of(left));
        if (end_requested())
            return;
        terminal_draw();
    }
}

} // namespace doorkit
