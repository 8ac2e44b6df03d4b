#include "hello_door.h"

int main() { hello_door(); }
