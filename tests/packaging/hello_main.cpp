// Entry of the small door built against the installed kit.
#include "hello_door.h"

int main() { hello_door(); }
