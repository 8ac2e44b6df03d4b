// The simulated keyboard and the sysop's texts; the screen is the shared model.
#include <cstdio>

#include "platform/console.h"
#include "platform/sim/sim.h"

namespace doorkit {

uint16_t console_key_waiting() { return sim().keys.empty() ? 0 : sim().keys.front(); }

uint16_t console_take_key()
{
    if (sim().keys.empty())
        return 0;
    const uint16_t key = sim().keys.front();
    sim().keys.pop_front();
    return key;
}

void console_sysop_text(const char* text) { sim().sysop_text += text; }

bool console_take_note(char* text, size_t size)
{
    if (sim().console_note.empty() || size == 0)
        return false;
    std::snprintf(text, size, "%s", sim().console_note.c_str());
    sim().console_note.clear();
    return true;
}

} // namespace doorkit
