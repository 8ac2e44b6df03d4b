// The simulated machine: its state, the scripted events that move it, and the run that a
// program's end leaves by unwinding. Each seam the kit calls is a file of its own beside it.
#include "platform/sim/sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/screen/screen.h"
#include "platform/sim/sim_machine.h"

namespace doorkit {

namespace {

sim_platform state;
// The program's end unwinds the body's stack up to sim_run, so that what the door holds is
// destroyed as on a return. Nothing but sim_run catches it.
struct program_end {};
int runs_active = 0; // sim_run calls under way

void apply(const sim_event& event)
{
    switch (event.kind) {
    case sim_event_kind::caller_bytes:
        for (char c : event.bytes)
            state.line_input.push_back(static_cast<uint8_t>(c));
        break;
    case sim_event_kind::local_key:
        // A key word of 0 means "no key" to the keyboard's callers; no key makes it.
        if (event.key != 0)
            state.keys.push_back(event.key);
        break;
    case sim_event_kind::carrier_lost:
        state.carrier = false;
        break;
    case sim_event_kind::carrier_back:
        state.carrier = true;
        break;
    case sim_event_kind::snapshot:
        state.snapshots.push_back(console_screen());
        break;
    case sim_event_kind::stops_reading:
        state.line_room = 0;
        break;
    case sim_event_kind::reads_again:
        state.line_room = -1;
        break;
    case sim_event_kind::end_signal:
        state.end_requested = true;
        break;
    }
}

void apply_due_events()
{
    while (state.next_event < state.events.size() &&
           state.events[state.next_event].tick <= state.elapsed)
        apply(state.events[state.next_event++]);
}

} // namespace

[[noreturn]] void sim_end_run(int code)
{
    state.exit_code = code;
    if (runs_active == 0) {
        std::fprintf(stderr, "simulated program ended (%d) outside sim_run\n", code);
        std::abort();
    }
    throw program_end{};
}

sim_platform& sim() { return state; }

void sim_reset()
{
    state = sim_platform{};
    sim_dos_reset();
    screen_reset(console_screen());
}

void sim_schedule(const sim_event& event)
{
    auto at = std::upper_bound(state.events.begin() + static_cast<long>(state.next_event),
                               state.events.end(),
                               event.tick,
                               [](uint32_t tick, const sim_event& e) { return tick < e.tick; });
    state.events.insert(at, event);
    apply_due_events();
}

void sim_advance(uint32_t ticks)
{
    state.elapsed += ticks;
    state.clock_reads_unwaited = 0;
    apply_due_events();
}

int sim_run(const std::function<void()>& body)
{
    ++runs_active;
    try {
        body();
        state.exit_code = sim_returned;
    } catch (const program_end&) {
    }
    --runs_active;
    return state.exit_code;
}

} // namespace doorkit
