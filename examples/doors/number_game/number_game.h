// The number game: the caller guesses a number from 1 to 100 and is told higher or lower.
#pragma once

constexpr int number_game_top = 100; // the numbers run from 1 to this
constexpr int number_game_tries = 7; // enough for a caller who halves the range each time

// Plays rounds until the caller has had enough, each round's number from `pick_number`, and
// ends the session with exit code 0.
[[noreturn]] void number_game(int (*pick_number)());
