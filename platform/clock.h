// The two clocks the kit reads.
#pragma once
#include <cstdint>

constexpr uint32_t ticks_per_day = 1573040; // the BIOS count wraps at midnight

// Timer ticks, about 18.2 a second.
uint32_t clock_ticks();
// The time of day in full seconds.
uint32_t clock_seconds();
