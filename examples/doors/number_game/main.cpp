#include <random>

#include "number_game.h"

namespace {

int random_number()
{
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>{1, number_game_top}(generator);
}

} // namespace

int main() { number_game(random_number); }
