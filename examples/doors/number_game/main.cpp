#include <doorkit/door.h>

#include <random>

#include "number_game.h"

namespace {

int random_number()
{
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>{1, number_game_top}(generator);
}

} // namespace

// -d, -n, -L and the kit's other options, as for every door on the kit.
int main(int argc, char* argv[])
{
    door_parse_options(argc, argv);
    number_game(random_number);
}
