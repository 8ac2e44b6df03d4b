#include "app/vok_door.h"

int main() { door_main(); }
