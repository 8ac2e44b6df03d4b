#include "app/vok_door.h"

int main() { vok::door_main(); }
