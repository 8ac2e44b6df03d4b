// The door's clocks: the platform's, so that a scenario moves them.
#include "doorkit/door.h"
#include "platform/clock.h"

int64_t door_now() { return doorkit::clock_ms(); }

door_date_time door_local_time()
{
    const doorkit::clock_date d = doorkit::clock_local_date();
    return door_date_time{d.year, d.month, d.day, d.hour, d.minute, d.second};
}
