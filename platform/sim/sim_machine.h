// What the parts of the simulated platform tell each other. Nothing outside platform/sim
// includes it.
#pragma once
#include <cstdint>

namespace doorkit {

// A run that reads the clock this often without waiting, or waits as often with input it
// never takes or for no time at all, is spinning.
constexpr uint32_t sim_spin_limit = 10'000'000;

// Ends the run with `code`, as the program's end does (sim.cpp).
[[noreturn]] void sim_end_run(int code);

// No file open, no search under way (sim_dos.cpp).
void sim_dos_reset();

} // namespace doorkit
