// The number game on the simulated platform: a remote ANSI caller on COM1 plays from a script.
#include <doorkit/sim.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "number_game.h"

namespace {

std::vector<int> secrets; // the numbers the rounds are given, in turn
size_t next_secret;

int scripted_number() { return secrets.at(next_secret++); }

const char dorinfo[] = "GAME BBS\r\nJANE\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n 0\r\n"
                       "JOHN\r\nSMITH\r\nLEEDS\r\n1\r\n100\r\n60\r\n";

// The caller's answers, one every ten ticks, so that none waits behind another in the ring.
door_sim::result play(const std::vector<int>& numbers, const std::vector<std::string>& answers)
{
    secrets = numbers;
    next_secret = 0;
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = dorinfo;
    for (size_t i = 0; i < answers.size(); ++i)
        scene.events.push_back(
            door_sim::caller_sends(static_cast<uint32_t>(10 * (i + 1)), answers[i]));
    scene.body = [] { number_game(scripted_number); };
    return door_sim::run(scene);
}

// What the caller read, without the colour codes.
std::string text_of(const std::string& line)
{
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            i += 2;
            while (i < line.size() && !(line[i] >= '@' && line[i] <= '~'))
                ++i;
            continue;
        }
        text += line[i];
    }
    return text;
}

// The prompt of guess `n` as the caller reads it: the field is drawn as three blanks, with the
// cursor sent back over them.
std::string guess(int n) { return "Guess " + std::to_string(n) + " of 7:    "; }

// Each of `texts` comes, in this order.
::testing::AssertionResult reads_in_order(const std::string& line,
                                          const std::vector<std::string>& texts)
{
    const std::string text = text_of(line);
    size_t at = 0;
    for (const std::string& expected : texts) {
        const size_t found = text.find(expected, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "no \"" << expected << "\" after offset " << at << " of: " << text;
        at = found + expected.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(NumberGame, GreetsByNameInColourAndPlaysUntilTheCallerStops)
{
    const door_sim::result r = play({42, 7}, {"50\r", "25\r", "42\r", "y", "7\r", "n"});
    EXPECT_EQ(r.exit_code, 0) << r.sysop_text;
    EXPECT_TRUE(reads_in_order(r.line_output,
                               {"Welcome to the Number Game, John Smith!\n\r",
                                "You have 60 minutes left",
                                guess(1) + "50\n\rLower!\n\r",
                                guess(2) + "25\n\rHigher!\n\r",
                                guess(3) + "42\n\rRight! 42 it is, in 3 tries.\n\r",
                                "Another round?",
                                guess(1) + "7\n\rRight! 7 it is, in 1 try.\n\r",
                                "Another round?",
                                "You found 2 of 2. Goodbye, John Smith!\n\r"}));
    // The greeting is in yellow: ANSI bright and brown just before it.
    const size_t greeting = r.line_output.find("Welcome");
    ASSERT_NE(greeting, std::string::npos);
    EXPECT_NE(r.line_output.rfind("\x1b[1;33m", greeting), std::string::npos);
}

TEST(NumberGame, SevenWrongGuessesEndTheRound)
{
    const door_sim::result r = play({100}, {"1\r", "2\r", "3\r", "4\r", "5\r", "6\r", "7\r", "n"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(reads_in_order(r.line_output,
                               {guess(7) + "7\n\rHigher!\n\r",
                                "Out of tries: the number was 100.\n\r",
                                "You found 0 of 1."}));
    EXPECT_EQ(text_of(r.line_output).find("Guess 8"), std::string::npos);
}

TEST(NumberGame, WhatIsNoGuessCostsNoTry)
{
    // Nothing, 0 and 999 are out of range; letters are not taken at all; Backspace mends.
    const door_sim::result r = play({42}, {"\r", "0\r", "999\r", "4x2\r", "n"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(reads_in_order(r.line_output,
                               {guess(1) + "\n\rThat is not a number from 1 to 100.\n\r",
                                guess(1) + "0\n\rThat is not",
                                guess(1) + "999\n\rThat is not",
                                guess(1) + "42\n\rRight! 42 it is, in 1 try."}));
}

TEST(NumberGame, TheGuessIsAFieldThatEditsInPlace)
{
    // The caller's exact bytes: the field blanked and the cursor back at its start; Backspace
    // (or DEL) moves back, blanks and moves back again with ANSI codes.
    const door_sim::result mended = play({42}, {"48\b2\r", "n"});
    EXPECT_NE(mended.line_output.find("Guess 1 of 7: "
                                      "   \x1b[3D"
                                      "48\x1b[1D \x1b[1D2\n\r\x1b[1;32mRight!"),
              std::string::npos)
        << mended.line_output;
    const door_sim::result deleted = play({42},
                                          {"48\x7f"
                                           "2\r",
                                           "n"});
    EXPECT_TRUE(reads_in_order(deleted.line_output, {guess(1) + "48 2\n\rRight! 42"}));

    // Ctrl-Y empties the field, Esc gives up the guess (the field has no default) at no cost;
    // a fourth digit is not taken.
    const door_sim::result r = play({50}, {"99\x19", "42\r", "7\x1b", "1000\r", "50\r", "n"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(reads_in_order(r.line_output,
                               {guess(1) + "99   42\n\rHigher!\n\r",
                                guess(2) + "7   \n\rThat is not a number",
                                guess(2) + "100\n\rLower!\n\r"}));
}

TEST(NumberGame, AnotherRoundIsAMenuOfArrowsEnterAndHotkeys)
{
    // The lightbar starts on Play again; Down and Enter take Quit. A key that is no hotkey
    // does nothing, and Y plays again at once.
    const door_sim::result r =
        play({5, 6}, {"5\r", "q", "Y", "6\r", "\x1b[B", "\x1b[A", "\x1b[B", "\r"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(reads_in_order(r.line_output, {"Another round?", "Another round?", "You found 2 of 2."}));
    // The lit choice is sent in black on light grey: the Quit line last, before the goodbye.
    const size_t goodbye = r.line_output.find("You found");
    const size_t quit_lit = r.line_output.rfind("\x1b[30;47m Quit (N)", goodbye);
    ASSERT_NE(quit_lit, std::string::npos) << r.line_output;
    EXPECT_EQ(r.line_output.find(" Play again (Y)", quit_lit), std::string::npos);
}

TEST(NumberGame, ACallerWhoHangsUpEndsTheSessionWithTheKitsCode)
{
    secrets = {42};
    next_secret = 0;
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = dorinfo;
    scene.events = {door_sim::caller_sends(10, "50\r"), door_sim::carrier_drops(20)};
    scene.body = [] { number_game(scripted_number); };
    const door_sim::result r = door_sim::run(scene);
    EXPECT_EQ(r.exit_code, 1); // carrier lost
    EXPECT_TRUE(reads_in_order(r.line_output, {"Lower!\n\r", guess(2)}));
}

} // namespace
