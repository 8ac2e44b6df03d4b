// The wall's file and the door on the simulated platform, with a remote ANSI caller on COM1.
// The wall is a file of the simulated board; many nodes at once are the pty test's.
#include <doorkit/sim.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "oneliners.h"

namespace {

const char wall_name[] = "WALL.TXT";

std::string numbered(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// Runs `body` on a board whose wall holds `wall` (none when there is no such file yet).
door_sim::result on_board(const std::optional<std::string>& wall, std::function<void()> body)
{
    door_sim::scenario scene;
    if (wall)
        scene.files[wall_name] = *wall;
    scene.body = std::move(body);
    return door_sim::run(scene);
}

// The wall after the run, or "<none>".
std::string wall_after(const door_sim::result& r)
{
    // A missing file must not look like an empty one, which gives "" here.
    const auto found = r.files.find(wall_name);
    return found == r.files.end() ? "<none>" : found->second;
}

wall_lines lines; // static: a door's records are not on its stack

TEST(Wall, ReadsTheLastWholeLinesOldestFirst)
{
    struct read_case {
        const char* name;
        std::optional<std::string> wall;
        int most;
        // Only the first and the last line expected, so a wall of one line names it twice; empty
        // means that no line is read.
        std::vector<std::string> read;
    };
    const read_case cases[] = {
        {"no wall yet: none, and no error", std::nullopt, 10, {}},
        {"the last ten of twelve", numbered(1, 12), 10, {"line 3", "line 12"}},
        {"all twelve", numbered(1, 12), 50, {"line 1", "line 12"}},
        {"a line a writer left cut short is none", "whole\ncut sh", 10, {"whole", "whole"}},
        {"only a cut line", "cut sh", 10, {}},
        {"a long line is cut to fit",
         std::string(300, 'x') + "\n",
         10,
         {std::string(wall_line_size - 1, 'x'), std::string(wall_line_size - 1, 'x')}},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body captures nothing, so what it takes and what it gives back lie in statics, which
        // it can name without a capture.
        static bool read;
        static int most;
        most = c.most;
        on_board(c.wall, [] { read = wall_read(wall_name, most, lines); });
        ASSERT_TRUE(read);
        // front() and back() need at least one element, so the cases without lines are settled
        // here.
        if (c.read.empty()) {
            EXPECT_EQ(lines.count, 0);
            continue;
        }
        // Stops the test on an empty result, where count - 1 would index before the first line.
        ASSERT_GE(lines.count, 1);
        EXPECT_EQ(lines.line[0], c.read.front());
        EXPECT_EQ(lines.line[lines.count - 1], c.read.back());
    }
}

TEST(Wall, AddsToTheEndAndKeepsOnlyTheNewest)
{
    struct add_case {
        const char* name;
        std::optional<std::string> wall;
        std::string line;
        std::string after;
    };
    const add_case cases[] = {
        {"the first line makes the wall", std::nullopt, "first", "first\n"},
        {"added at the end", "first\n", "second", "first\nsecond\n"},
        {"a full wall loses its oldest",
         numbered(1, wall_kept),
         "newest",
         numbered(2, wall_kept) + "newest\n"},
        {"a cut line is dropped, not glued to the next", "whole\ncut sh", "next", "whole\nnext\n"},
        {"a line too long is cut and keeps its line feed",
         "",
         std::string(300, 'x'),
         std::string(wall_line_size - 2, 'x') + "\n"},
    };
    for (const add_case& c : cases) {
        SCOPED_TRACE(c.name);
        static bool added;
        static std::string line;
        // Copied to a static because the body cannot reach the loop's `c` without a capture.
        line = c.line;
        const door_sim::result r =
            on_board(c.wall, [] { added = wall_add(wall_name, line.c_str()); });
        EXPECT_TRUE(added);
        EXPECT_EQ(wall_after(r), c.after);
    }
}

// A file far longer than any wall the door writes is not taken for one, and is left alone.
TEST(Wall, AFileThatIsNoWallIsNeitherReadNorWritten)
{
    // 100 * 128 * 4 = 51200 bytes fill the wall's buffer exactly; this file is one byte longer.
    const std::string huge(wall_kept * wall_line_size * 4 + 1, 'x');
    static bool read, added;
    const door_sim::result r = on_board(huge, [] {
        read = wall_read(wall_name, 10, lines);
        added = wall_add(wall_name, "mine");
    });
    EXPECT_FALSE(read);
    EXPECT_FALSE(added);
    // The whole content is compared, so a file that was cut or partly rewritten would show.
    EXPECT_EQ(wall_after(r), huge);
}

// The caller's name stands here in capitals; the door shows it and writes it as "John Smith",
// which the tests below look for.
const char dorinfo[] = "WALL BBS\r\nJANE\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n 0\r\n"
                       "JOHN\r\nSMITH\r\nLEEDS\r\n1\r\n100\r\n60\r\n";

// Runs the whole door for one caller and gives back what was sent, the files left behind and the
// exit code. The "\r" in `typed` is the Enter that answers the prompt.
door_sim::result visit(const std::optional<std::string>& wall, const std::string& typed)
{
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = dorinfo;
    if (wall)
        scene.files[wall_name] = *wall;
    scene.events = {door_sim::caller_sends(10, typed)};
    // oneliners does not return: the session ends inside it, and the tests read its code from
    // exit_code.
    scene.body = [] { oneliners(wall_name); };
    return door_sim::run(scene);
}

TEST(OnelinersDoor, ShowsTheLastTenLinesAndAddsTheCallersOwn)
{
    const door_sim::result r = visit(numbered(1, 12), "Hello, wall\r");
    EXPECT_EQ(r.exit_code, 0) << r.sysop_text;
    EXPECT_EQ(r.line_output.find("line 2\n\r"), std::string::npos);
    const size_t third = r.line_output.find("line 3\n\r");
    const size_t twelfth = r.line_output.find("line 12\n\r");
    const size_t prompt = r.line_output.find("Your line, John Smith (Enter for none):\n\r> ");
    ASSERT_NE(third, std::string::npos) << r.line_output;
    ASSERT_NE(twelfth, std::string::npos);
    ASSERT_NE(prompt, std::string::npos);
    // The offsets prove the order: oldest line first, newest last, and the prompt after both.
    EXPECT_LT(third, twelfth);
    EXPECT_LT(twelfth, prompt);
    // Searched from the prompt on, since the thanks may come only after the answer.
    EXPECT_NE(r.line_output.find("Your line is on the wall. Thanks!\n\r", prompt),
              std::string::npos);
    EXPECT_EQ(wall_after(r), numbered(1, 12) + "John Smith: Hello, wall\n");
}

TEST(OnelinersDoor, AnEmptyOrBlankLineAddsNothing)
{
    // Enter alone gives an empty text and the second answer gives spaces only; blank() holds for
    // both.
    for (const char* typed : {"\r", "   \r"}) {
        const door_sim::result r = visit(std::nullopt, typed);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.line_output.find("Nobody has written on the wall yet.\n\r"), std::string::npos);
        // The ". Thanks" is needed in the search, because the notice of an empty wall also
        // contains "on the wall".
        EXPECT_EQ(r.line_output.find("on the wall. Thanks"), std::string::npos);
        EXPECT_EQ(wall_after(r), "<none>"); // not even created
    }
}

TEST(OnelinersDoor, AWallThatCannotBeUsedIsSaidSo)
{
    // One file makes both calls fail: the read is refused, the prompt comes all the same, and then
    // the add is refused too. The door still ends with exit code 0.
    const std::string huge(wall_kept * wall_line_size * 4 + 1, 'x');
    const door_sim::result r = visit(huge, "Hello\r");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.line_output.find("The wall cannot be read just now.\n\r"), std::string::npos);
    EXPECT_NE(r.line_output.find("Sorry, the wall cannot be written just now.\n\r"),
              std::string::npos);
}

TEST(OnelinersDoor, ControlBytesInTheWallAreNotSent)
{
    // Escape (0x1b) and bell (0x07) are both below a space, so each becomes one '?'. The "[2J"
    // stays as plain text, which clears no screen without its escape. The caller answers with
    // Enter alone, so nothing is added.
    const door_sim::result r = visit("Eve: \x1b[2Jgone\x07\n", "\r");
    EXPECT_NE(r.line_output.find("Eve: ?[2Jgone?\n\r"), std::string::npos) << r.line_output;
}

} // namespace
