// For tests: puts the session record and every piece of kit state back as they are when the
// program is loaded.
#pragma once

namespace doorkit {

void door_kit_reset();

} // namespace doorkit
