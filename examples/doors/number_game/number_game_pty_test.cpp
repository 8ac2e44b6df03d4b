// The built number game on a pty, as a BBS runs it: a remote caller on COM1 at 38400 who
// halves the range at each guess, one who hangs up, and a drop file the command line names.
#include <gtest/gtest.h>

#include <string>

#include "pty_caller.h"

namespace {

using namespace pty_test;

TEST(NumberGamePty, ACallerWhoHalvesTheRangeWins)
{
    scratch_dir node;
    write_file(node.path() + "/DORINFO1.DEF", dorinfo("ANN", "LEE"));
    pty_caller caller;
    ASSERT_TRUE(caller.ready());
    ASSERT_TRUE(caller.start(NUMBER_GAME, node.path()));
    ASSERT_TRUE(caller.wait_for("Welcome to the Number Game, Ann Lee!")) << caller.seen();

    int low = 1, high = 100;
    bool right = false;
    for (int tries = 1; tries <= 7 && !right; ++tries) {
        const std::string prompt = "Guess " + std::to_string(tries) + " of 7: ";
        ASSERT_TRUE(caller.wait_for(prompt)) << caller.seen();
        const size_t asked = caller.seen().rfind(prompt);
        const int guess = (low + high) / 2;
        caller.send(std::to_string(guess) + "\r");
        const int answer = caller.wait_for_any(
            {"Higher!\n\r", "Lower!\n\r", "Right! " + std::to_string(guess) + " it is"}, asked);
        ASSERT_NE(answer, -1) << caller.seen();
        if (answer == 0)
            low = guess + 1;
        else if (answer == 1)
            high = guess - 1;
        else
            right = true;
    }
    ASSERT_TRUE(right) << caller.seen();
    // Down to Quit on the menu with the cursor key, then Enter.
    ASSERT_TRUE(caller.wait_for("Quit (N) ")) << caller.seen();
    caller.send("\x1b[B");
    caller.send("\r");
    EXPECT_EQ(caller.wait_exit(), 0) << caller.seen();
    EXPECT_NE(caller.seen().find("You found 1 of 1. Goodbye, Ann Lee!"), std::string::npos)
        << caller.seen();
}

TEST(NumberGamePty, ACallerWhoHangsUpEndsTheDoorWithCode1)
{
    scratch_dir node;
    write_file(node.path() + "/DORINFO1.DEF", dorinfo("ANN", "LEE"));
    pty_caller caller;
    ASSERT_TRUE(caller.ready());
    ASSERT_TRUE(caller.start(NUMBER_GAME, node.path()));
    ASSERT_TRUE(caller.wait_for("Guess 1 of 7: ")) << caller.seen();
    caller.hang_up();
    EXPECT_EQ(caller.wait_exit(), 1);
}

TEST(NumberGamePty, TheCommandLineNamesTheDropFile)
{
    // The door runs in one directory; the node's drop file, for node 2, lies in another.
    scratch_dir node, elsewhere;
    write_file(node.path() + "/DORINFO2.DEF", dorinfo("BOB", "ROSS"));
    pty_caller caller;
    ASSERT_TRUE(caller.ready());
    ASSERT_TRUE(
        caller.start(NUMBER_GAME, elsewhere.path(), {}, {"-d", node.path() + "/DORINFO2.DEF"}));
    ASSERT_TRUE(caller.wait_for("Welcome to the Number Game, Bob Ross!")) << caller.seen();
    ASSERT_TRUE(caller.wait_for("Guess 1 of 7: ")) << caller.seen();
    caller.hang_up();
    EXPECT_EQ(caller.wait_exit(), 1);
}

} // namespace
