// The two clocks. Ticks come from the monotonic clock, so a session that spans midnight,
// or a change of the system time, keeps its tick marks; from its coarse form, which is read
// several times a poll and is fine enough for 55 ms ticks at a fraction of the cost.
#include <time.h>

#include "platform/clock.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

// The tick count starts where the PC's would stand at this time of day, and from there
// only counts on: it does not wrap at midnight.
struct tick_origin {
    int64_t start_ms;
    uint32_t start_ticks;
};

tick_origin origin()
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return tick_origin{coarse_ms(), ticks_at_time_of_day(seconds)};
}

} // namespace

int64_t coarse_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

int64_t coarse_resolution_ms()
{
    static const int64_t resolution = [] {
        timespec r{};
        clock_getres(CLOCK_MONOTONIC_COARSE, &r);
        return int64_t{r.tv_sec} * 1000 + (r.tv_nsec + 999'999) / 1'000'000;
    }();
    return resolution;
}

int64_t monotonic_ms() { return monotonic_us() / 1000; }

int64_t monotonic_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

uint32_t clock_ticks()
{
    static const tick_origin start = origin();
    return start.start_ticks + ticks_in(coarse_ms() - start.start_ms);
}

int64_t clock_ms() { return monotonic_ms(); }

// Seconds of the system clock: they count on across midnight, so a pause that ends after it
// still ends.
uint32_t clock_seconds() { return static_cast<uint32_t>(time(nullptr)); }

clock_date clock_local_date()
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return clock_date{static_cast<uint16_t>(local.tm_year + 1900),
                      static_cast<uint8_t>(local.tm_mon + 1),
                      static_cast<uint8_t>(local.tm_mday),
                      static_cast<uint8_t>(local.tm_hour),
                      static_cast<uint8_t>(local.tm_min),
                      static_cast<uint8_t>(local.tm_sec)};
}

} // namespace doorkit
