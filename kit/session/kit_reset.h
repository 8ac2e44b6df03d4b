// For tests: puts every piece of kit state back as it is when the program is loaded.
#pragma once

void door_kit_reset();
