// CHAIN.TXT.
#include "kit/formats/formats.h"

bool door_read_chain_txt() { return false; }
void door_write_chain_txt() {}
