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

} // namespace

void wait_for_input(uint32_t ticks)
{
    ++sim().waits;
    sim().wait_requests.push_back(ticks);
    sim().clock_reads_unwaited = 0;
    if (!sim().line_input.empty() || !sim().keys.empty()) {
        // Input that waits and is never taken would make every wait return at once.
        if (++sim().waits_unanswered > sim_spin_limit)
            sim_end_run(sim_spinning);
        return;
    }
    sim().waits_unanswered = 0;
    uint32_t step = ticks;
    if (sim().next_event < sim().events.size()) {
        step = std::min(step, sim().events[sim().next_event].tick - sim().elapsed);
    } else {
        const uint32_t last = sim().events.empty() ? 0 : sim().events.back().tick;
        if (sim().elapsed - last > hang_limit)
            sim_end_run(sim_hung);
    }
    sim_advance(step);
}

void wait_ticks(uint32_t ticks)
{
    ++sim().waits;
    sim_advance(ticks);
}

} // namespace doorkit
