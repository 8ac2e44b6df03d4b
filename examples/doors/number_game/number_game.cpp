#include "number_game.h"

#include <doorkit/door.h>

#include <cstdlib>

namespace {

// The guess as a number, or 0 when the caller typed none (the field took only digits).
int guess_of(const char* text) { return text[0] == '\0' ? 0 : std::atoi(text); }

// One round; true when the caller found the number.
bool play_round(int secret)
{
    door_set_colour(door_colour::white);
    door_printf("\n\rI am thinking of a number from 1 to %d.\n\r", number_game_top);
    for (int tries = 1; tries <= number_game_tries; ++tries) {
        door_set_colour(door_colour::light_grey);
        door_printf("Guess %d of %d: ", tries, number_game_tries);
        char text[4] = ""; // up to three digits and the terminator; no default
        // Four columns: three digits and the cursor behind them. Esc leaves the field empty.
        door_edit_str(text, 3, 4, "0123456789", 0);
        door_send_string("\n\r");
        const int guess = guess_of(text);
        if (guess < 1 || guess > number_game_top) {
            door_printf("That is not a number from 1 to %d.\n\r", number_game_top);
            --tries; // a slip of the finger costs no try
            continue;
        }
        if (guess == secret) {
            door_set_colour(door_colour::light_green);
            door_printf(
                "Right! %d it is, in %d %s.\n\r", secret, tries, tries == 1 ? "try" : "tries");
            return true;
        }
        door_set_colour(door_colour::yellow);
        door_send_string(guess < secret ? "Higher!\n\r" : "Lower!\n\r");
    }
    door_set_colour(door_colour::light_red);
    door_printf("Out of tries: the number was %d.\n\r", secret);
    return false;
}

// A menu: a lightbar that Up, Down and Enter move and take on an ANSI or AVATAR terminal, a
// numbered list elsewhere; Y and N take their choice at once. Esc is Quit too.
bool wants_another()
{
    door_set_colour(door_colour::light_grey);
    door_send_string("\n\rAnother round?\n\r");
    const door_menu_item choices[] = {{"Play again (Y)", 'y'}, {"Quit (N)", 'n'}};
    return door_menu(choices, 2) == 0;
}

} // namespace

void number_game(int (*pick_number)())
{
    door_session.status_line = 1; // the sysop's status line, before the kit starts
    door_start();
    door_clear_screen();
    door_set_colour(door_colour::yellow);
    door_printf("Welcome to the Number Game, %s!\n\r", door_session.user_name);
    door_set_colour(door_colour::light_grey);
    door_printf("You have %d minutes left today.\n\r", door_session.time_left);

    int rounds = 0, won = 0;
    do {
        ++rounds;
        if (play_round(pick_number()))
            ++won;
    } while (wants_another());

    door_set_colour(door_colour::light_cyan);
    door_printf("\n\rYou found %d of %d. Goodbye, %s!\n\r", won, rounds, door_session.user_name);
    door_set_colour(door_colour::light_grey);
    door_shutdown(0, 0);
}
