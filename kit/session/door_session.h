// What every part of the kit works on: the door's session record (doorkit/door.h), read and
// written as door_session.x, and the kit's own state (kit_state.h), as kit.x.
#pragma once

#include "doorkit/door.h"
#include "kit/session/kit_state.h"
