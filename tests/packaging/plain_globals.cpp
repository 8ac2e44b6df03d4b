// Names the symbol check must refuse, beside ones it must let pass.
#include <cstdint>

int input_length;
void screen_reset() {}

namespace doorkit {
int kept_inside;
} // namespace doorkit

uint8_t door_own_name;
