// The waits: between polls, poll(2) on the lines, the sysop's terminal and the hang-up
// signals, and a plain sleep. What a wait reads goes into the lines' and the terminal's own
// buffers, where the next status, receive or key check finds it.
#include <cerrno>

#include "platform/clock.h"
#include "platform/posix/posix.h"
#include "platform/wait.h"

namespace doorkit {

namespace {

constexpr size_t most_fds = 16; // the hang-up pipe, ten ports and the terminal, with room

bool input_waiting() { return lines_ready() || terminal_key_ready(); }

} // namespace

void wait_for_input(uint32_t ticks)
{
    terminal_settle();
    terminal_draw();
    lines_flush();
    // A wait for a tick lasts until the clock the ticks come from shows it.
    const int64_t deadline =
        monotonic_ms() + (ticks == 0 ? 0 : ticks_in_ms(ticks) + 1 + coarse_resolution_ms());
    while (!input_waiting()) {
        const int64_t left = deadline - monotonic_ms();
        const int settle = terminal_settle_ms();
        if (left <= 0 && settle < 0)
            return;
        int timeout = left > 0 ? static_cast<int>(left) : 0;
        if (settle >= 0 && settle < timeout)
            timeout = settle;
        const int draw = terminal_draw_ms();
        if (draw >= 0 && draw < timeout)
            timeout = draw;
        pollfd fds[most_fds];
        size_t count = lines_poll_fds(fds, most_fds - 1);
        const int terminal_fd = terminal_poll_fd();
        if (terminal_fd >= 0)
            fds[count++] = pollfd{terminal_fd, POLLIN, 0};
        const int ready = poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0) {
            lines_after_poll(fds, count - (terminal_fd >= 0 ? 1 : 0));
            if (terminal_fd >= 0 && fds[count - 1].revents != 0)
                terminal_after_poll();
        }
        terminal_decode_settled();
        terminal_draw(); // what came since, or a resize of the sysop's terminal
        if (left <= 0)
            return; // the deadline passed while a lone Esc settled
    }
}

void wait_ticks(uint32_t ticks)
{
    // A pause shows what the door sent before it, on the line and on the console.
    terminal_draw();
    lines_flush();
    const int64_t deadline = monotonic_ms() + ticks_in_ms(ticks);
    for (int64_t left = deadline - monotonic_ms(); left > 0; left = deadline - monotonic_ms()) {
        const int draw = terminal_draw_ms();
        if (poll(nullptr, 0, draw >= 0 && draw < left ? draw : static_cast<int>(left)) < 0 &&
            errno != EINTR)
            return;
        terminal_draw();
    }
}

} // namespace doorkit
