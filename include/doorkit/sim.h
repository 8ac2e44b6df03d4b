// The simulated platform, for a door's own tests: a scripted line and local keyboard, clocks
// that only the test moves, files in memory, and the program's end captured. A test links
// DoorKit::sim in place of DoorKit::doorkit.
#pragma once

#include "door.h"
#include "kit/session/kit_reset.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"
