// The two clocks the kit reads.
#pragma once
#include <cstdint>

constexpr uint32_t ticks_per_day = 1573040; // the BIOS count wraps at midnight

// Timer ticks, about 18.2 a second.
uint32_t clock_ticks();
// A clock in full seconds. DOS counted the time of day; a count that goes on past midnight
// keeps a pause that spans it from lasting the whole day.
uint32_t clock_seconds();

// The local date and time, for the sysop's log.
struct clock_date {
    uint16_t year;
    uint8_t month, day;           // from 1
    uint8_t hour, minute, second;
};
clock_date clock_local_date();
