#include "clash_door.h"

int main() { clash_door(); }
