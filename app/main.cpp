#include <doorkit/door.h>

#include "app/vok_door.h"

int main(int argc, char* argv[])
{
    door_parse_options(argc, argv);
    vok::door_main();
}
