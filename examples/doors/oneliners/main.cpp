#include <cstdlib>

#include "oneliners.h"

// Every node's door names the same wall: ONELINERS_WALL, else oneliners.txt in the directory
// the BBS starts it in.
int main()
{
    const char* wall = std::getenv("ONELINERS_WALL");
    oneliners(wall != nullptr && wall[0] != '\0' ? wall : "oneliners.txt");
}
