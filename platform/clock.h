// The two clocks the kit reads.
#pragma once
#include <cstdint>

namespace doorkit {

constexpr uint32_t ticks_per_day = 1573040;         // the BIOS count wraps at midnight
constexpr int64_t ticks_per_10000_seconds = 182065; // 18.2065 a second, as the PC's timer

// How long `ticks` timer ticks last, in milliseconds.
constexpr int64_t ticks_in_ms(uint32_t ticks)
{
    return int64_t{ticks} * 10'000'000 / ticks_per_10000_seconds;
}

// The tick count `seconds` past midnight, where the PC's would stand then; and the ticks in
// `ms` milliseconds. Each platform's count starts at the first and counts on by the second,
// without wrapping at midnight.
constexpr uint32_t ticks_at_time_of_day(int64_t seconds)
{
    return static_cast<uint32_t>(seconds * ticks_per_10000_seconds / 10000);
}
constexpr uint32_t ticks_in(int64_t ms)
{
    return static_cast<uint32_t>(ms * ticks_per_10000_seconds / 10'000'000);
}

// The whole timer ticks that last at least `ms` milliseconds.
constexpr uint32_t ms_in_ticks(int64_t ms)
{
    return ms <= 0 ? 0 : static_cast<uint32_t>((ms * ticks_per_10000_seconds + 9'999'999) / 10'000'000);
}

// Timer ticks, about 18.2 a second.
uint32_t clock_ticks();
// Milliseconds of a monotonic clock, from any start: the doors' clock and the pauses that
// are shorter than a tick.
int64_t clock_ms();
// A clock in full seconds. DOS counted the time of day; a count that goes on past midnight
// keeps a pause that spans it from lasting the whole day.
uint32_t clock_seconds();

// The local date and time, for the sysop's log.
struct clock_date {
    uint16_t year;
    uint8_t month, day; // from 1
    uint8_t hour, minute, second;
};
clock_date clock_local_date();

} // namespace doorkit
