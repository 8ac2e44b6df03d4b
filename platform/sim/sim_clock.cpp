// The simulated clocks: ticks that only the test and the waits move.
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_machine.h"

namespace doorkit {

uint32_t clock_ticks()
{
    if (++sim().clock_reads_unwaited > sim_spin_limit)
        sim_end_run(sim_spinning);
    return sim().start_tick + sim().elapsed;
}

uint32_t clock_seconds()
{
    const uint64_t ticks = uint64_t{clock_ticks()};
    return static_cast<uint32_t>(ticks * 10000 / ticks_per_10000_seconds);
}

// The simulated ticks in milliseconds: the same clock, so that a door's pause and the poll's
// clocks agree.
int64_t clock_ms() { return ticks_in_ms(clock_ticks()); }

clock_date clock_local_date() { return sim().date; }

} // namespace doorkit
