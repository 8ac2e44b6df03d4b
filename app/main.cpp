#include "app/vok_door.h"
#include "kit/session/door_options.h"

int main(int argc, char* argv[])
{
    door_parse_options(argc, argv);
    door_main();
}
