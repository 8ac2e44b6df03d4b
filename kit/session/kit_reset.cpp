#include "kit/session/kit_reset.h"

#include "kit/session/kit_state.h"

void door_kit_reset() { kit = kit_state{}; }
