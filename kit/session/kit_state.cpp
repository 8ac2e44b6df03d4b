#include "kit/session/kit_state.h"

constinit door_session_record door_session{};

namespace doorkit {

constinit kit_state kit;

} // namespace doorkit
