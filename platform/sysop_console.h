// What both real platforms' sysop consoles share: how often they are drawn, how many keys
// they hold, who may have the shell and what the sysop is told when it starts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace doorkit {

constexpr int64_t console_draw_interval_ms = 40; // quickest redraw: a listing's pages come faster
constexpr size_t console_key_queue_size = 16;    // keys taken from the keyboard, not yet the kit's

// The shell hotkey gives a shell on the BBS machine, so only where the sysop said so with
// DOOR_SHELL=1 (and, each platform sees to it, on a console that is drawn).
inline bool shell_allowed()
{
    const char* allowed = std::getenv("DOOR_SHELL");
    return allowed != nullptr && std::strcmp(allowed, "1") == 0;
}

// The sysop's own console only: a bare prompt would not say how the door comes back.
constexpr char shell_way_back[] =
    "\r\nDoorKit: a shell for the sysop; type exit to come back to the door.\r\n";

} // namespace doorkit
