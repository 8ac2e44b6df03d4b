// The log search door's entry: its own options beside the kit's, then the door.
#include <doorkit/door.h>

#include "app/vok_door.h"

int main(int argc, char* argv[])
{
    door_on_option = vok::take_door_option;
    door_options_usage = vok::door_option_usage;
    door_parse_options(argc, argv);
    vok::door_main();
}
