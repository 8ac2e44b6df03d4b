// The clocks on Windows. Ticks and milliseconds come from the steady clock (the performance
// counter), which counts on across midnight and a change of the system time.
#include <chrono>
#include <ctime>

#include "platform/clock.h"
#include "platform/win32/win32.h"

namespace doorkit {

namespace {

struct tick_origin {
    int64_t start_ms;
    uint32_t start_ticks;
};

tick_origin origin()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const int64_t seconds = local.wHour * 3600 + local.wMinute * 60 + local.wSecond;
    return tick_origin{monotonic_ms(), ticks_at_time_of_day(seconds)};
}

} // namespace

int64_t monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t clock_ms() { return monotonic_ms(); }

uint32_t clock_ticks()
{
    static const tick_origin start = origin();
    return start.start_ticks + ticks_in(monotonic_ms() - start.start_ms);
}

uint32_t clock_seconds() { return static_cast<uint32_t>(std::time(nullptr)); }

clock_date clock_local_date()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return clock_date{local.wYear,
                      static_cast<uint8_t>(local.wMonth),
                      static_cast<uint8_t>(local.wDay),
                      static_cast<uint8_t>(local.wHour),
                      static_cast<uint8_t>(local.wMinute),
                      static_cast<uint8_t>(local.wSecond)};
}

} // namespace doorkit
