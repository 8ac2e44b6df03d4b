// Puts the kit back as a fresh process has it, so one test process can run many sessions.
#include "kit/session/kit_reset.h"

#include "kit/session/kit_state.h"

namespace doorkit {

void door_kit_reset()
{
    kit = kit_state{};
    door_session = door_session_record{};
}

} // namespace doorkit
