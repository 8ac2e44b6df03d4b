// Blocking between polls, so that a waiting door uses no CPU.
#pragma once
#include <cstdint>

namespace doorkit {

// Returns when a byte from the line or a local key is waiting, or after `ticks` timer ticks,
// whichever comes first. It never consumes input: the next poll sees exactly what it would
// have seen without the wait.
void wait_for_input(uint32_t ticks);

// Sleeps for `ticks` timer ticks, whatever arrives meanwhile.
void wait_ticks(uint32_t ticks);

} // namespace doorkit
