#include "kit/session/kit_state.h"

constinit kit_state kit;
