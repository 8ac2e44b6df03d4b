#include "app/vok_door.h"
#include "kit/session/door_options.h"

int main(int argc, char* argv[])
{
    door_on_option = take_door_option;
    door_options_usage = door_option_usage;
    door_parse_options(argc, argv);
    door_main();
}
