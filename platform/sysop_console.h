// What both real platforms' sysop consoles share: how often they are drawn, how many keys
// they hold, and what the sysop is told when the shell starts.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

constexpr int64_t console_draw_interval_ms = 40; // quickest redraw: a listing's pages come faster
constexpr size_t console_key_queue_size = 16;    // keys taken from the keyboard, not yet the kit's

// The sysop's own console only: a bare prompt would not say how the door comes back.
constexpr char shell_way_back[] =
    "\r\nDoorKit: a shell for the sysop; type exit to come back to the door.\r\n";

} // namespace doorkit
