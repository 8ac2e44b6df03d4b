// Entry of the door that checks the kit's names do not clash with a door's.
#include "clash_door.h"

int main() { clash_door(); }
