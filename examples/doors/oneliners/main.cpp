#include <doorkit/door.h>

#include <cstdlib>

#include "oneliners.h"

// Every node's door names the same wall: ONELINERS_WALL, else oneliners.txt in the directory
// the BBS starts it in. The kit's options (-d, -n, -L, ...) as for every door on the kit.
int main(int argc, char* argv[])
{
    door_parse_options(argc, argv);
    const char* wall = std::getenv("ONELINERS_WALL");
    oneliners(wall != nullptr && wall[0] != '\0' ? wall : "oneliners.txt");
}
