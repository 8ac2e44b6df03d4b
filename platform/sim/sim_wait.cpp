// The simulated waits: time jumps to the next scripted event, so long timeouts cost no
// real time, and a wait that nothing could ever answer ends the run.
#include <algorithm>

#include "platform/sim/sim.h"
#include "platform/sim/sim_machine.h"
#include "platform/wait.h"

namespace doorkit {

namespace {

// A wait this long past the last scripted event can only be a hang.
constexpr uint32_t hang_limit = 20 * 60 * 60 * 18; // about 20 hours of ticks

// A wait that nothing answered and that let no time pass; over and over, the door spins.
void unanswered()
{
    if (++sim().waits_unanswered > sim_spin_limit)
        sim_end_run(sim_spinning);
}

} // namespace

void wait_for_input(uint32_t ticks)
{
    ++sim().waits;
    sim().wait_requests.push_back(ticks);
    sim().clock_reads_unwaited = 0;
    // Input that waits and is never taken would make every wait return at once.
    if (!sim().line_input.empty() || !sim().keys.empty())
        return unanswered();
    uint32_t step = ticks;
    if (sim().next_event < sim().events.size()) {
        step = std::min(step, sim().events[sim().next_event].tick - sim().elapsed);
    } else {
        const uint32_t last = sim().events.empty() ? 0 : sim().events.back().tick;
        if (sim().elapsed - last > hang_limit)
            sim_end_run(sim_hung);
    }
    const size_t next_event = sim().next_event;
    sim_advance(step);
    if (step == 0 && sim().next_event == next_event)
        return unanswered();
    sim().waits_unanswered = 0;
}

void wait_ticks(uint32_t ticks)
{
    ++sim().waits;
    if (ticks == 0)
        return unanswered();
    sim().waits_unanswered = 0;
    sim_advance(ticks);
}

} // namespace doorkit
