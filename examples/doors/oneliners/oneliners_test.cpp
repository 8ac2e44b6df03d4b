// The wall's file, alone and from many processes at once, and the door on the simulated
// platform with a remote ANSI caller on COM1. The wall is a real file in a scratch directory.
#include <doorkit/sim.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oneliners.h"
#include "pty_caller.h"

namespace {

using pty_test::read_file;
using pty_test::scratch_dir;
using pty_test::write_file;

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string numbered(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(Wall, ReadsTheLastLinesOldestFirst)
{
    scratch_dir dir;
    const std::string wall = dir.path() + "/wall.txt";
    static wall_lines lines;
    ASSERT_TRUE(wall_read(wall.c_str(), 10, lines)); // no wall yet: none, and no error
    EXPECT_EQ(lines.count, 0);

    write_file(wall, numbered(1, 12));
    ASSERT_TRUE(wall_read(wall.c_str(), 10, lines));
    ASSERT_EQ(lines.count, 10);
    EXPECT_STREQ(lines.line[0], "line 3");
    EXPECT_STREQ(lines.line[9], "line 12");

    ASSERT_TRUE(wall_read(wall.c_str(), 50, lines));
    EXPECT_EQ(lines.count, 12);
    EXPECT_FALSE(wall_read(dir.path().c_str(), 10, lines)); // a directory is no wall
}

TEST(Wall, AddsToTheEndAndKeepsOnlyTheNewest)
{
    scratch_dir dir;
    const std::string wall = dir.path() + "/wall.txt";
    ASSERT_TRUE(wall_add(wall.c_str(), "first"));
    ASSERT_TRUE(wall_add(wall.c_str(), "second"));
    EXPECT_EQ(read_file(wall), "first\nsecond\n");

    write_file(wall, numbered(1, wall_kept));
    ASSERT_TRUE(wall_add(wall.c_str(), "newest"));
    EXPECT_EQ(read_file(wall), numbered(2, wall_kept) + "newest\n");

    // A line a writer left without its line feed is dropped, not glued to the next.
    write_file(wall, "whole\ncut sh");
    ASSERT_TRUE(wall_add(wall.c_str(), "next"));
    EXPECT_EQ(read_file(wall), "whole\nnext\n");

    // A line too long for the wall is cut, and keeps its line feed.
    const std::string longest(300, 'x');
    write_file(wall, "");
    ASSERT_TRUE(wall_add(wall.c_str(), longest.c_str()));
    EXPECT_EQ(read_file(wall), std::string(wall_line_size - 2, 'x') + "\n");

    EXPECT_FALSE(wall_add(dir.path().c_str(), "nowhere"));
}

// Ten processes add ten lines each, all at once: every line is there once, whole, both while
// the wall has room and when each new line pushes an old one out.
TEST(Wall, ManyWritersAtOnceLoseNothing)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full wall" : "an empty wall");
        scratch_dir dir;
        const std::string wall = dir.path() + "/wall.txt";
        write_file(wall, full ? numbered(1, wall_kept) : "");
        constexpr int writers = 10, each = 10;
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int w = 0; w < writers; ++w) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(go[1]);
                char byte;
                (void)!read(go[0], &byte, 1); // all start when the pipe closes
                bool ok = true;
                for (int i = 0; i < each; ++i) {
                    const std::string line =
                        "writer " + std::to_string(w) + " line " + std::to_string(i);
                    ok = wall_add(wall.c_str(), line.c_str()) && ok;
                }
                _exit(ok ? 0 : 1);
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        for (const pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::vector<std::string> got = lines_of(read_file(wall));
        EXPECT_EQ(got.size(), static_cast<size_t>(writers * each));
        const std::set<std::string> distinct(got.begin(), got.end());
        for (int w = 0; w < writers; ++w)
            for (int i = 0; i < each; ++i)
                EXPECT_EQ(
                    distinct.count("writer " + std::to_string(w) + " line " + std::to_string(i)),
                    1u);
    }
}

const char dorinfo[] = "WALL BBS\r\nJANE\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n 0\r\n"
                       "JOHN\r\nSMITH\r\nLEEDS\r\n1\r\n100\r\n60\r\n";

std::string wall_path; // the wall the door of a scenario is given

door_sim::result visit(const std::string& typed)
{
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = dorinfo;
    scene.events = {door_sim::caller_sends(10, typed)};
    scene.body = [] { oneliners(wall_path.c_str()); };
    return door_sim::run(scene);
}

TEST(OnelinersDoor, ShowsTheLastTenLinesAndAddsTheCallersOwn)
{
    scratch_dir dir;
    wall_path = dir.path() + "/wall.txt";
    write_file(wall_path, numbered(1, 12));
    const door_sim::result r = visit("Hello, wall\r");
    EXPECT_EQ(r.exit_code, 0) << r.sysop_text;
    EXPECT_EQ(r.line_output.find("line 2\n\r"), std::string::npos);
    const size_t third = r.line_output.find("line 3\n\r");
    const size_t twelfth = r.line_output.find("line 12\n\r");
    const size_t prompt = r.line_output.find("Your line, John Smith (Enter for none):\n\r> ");
    ASSERT_NE(third, std::string::npos) << r.line_output;
    ASSERT_NE(twelfth, std::string::npos);
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_LT(third, twelfth);
    EXPECT_LT(twelfth, prompt);
    EXPECT_NE(r.line_output.find("Your line is on the wall. Thanks!\n\r", prompt),
              std::string::npos);
    EXPECT_EQ(read_file(wall_path), numbered(1, 12) + "John Smith: Hello, wall\n");
}

TEST(OnelinersDoor, AnEmptyOrBlankLineAddsNothing)
{
    for (const char* typed : {"\r", "   \r"}) {
        scratch_dir dir;
        wall_path = dir.path() + "/wall.txt";
        const door_sim::result r = visit(typed);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.line_output.find("Nobody has written on the wall yet.\n\r"), std::string::npos);
        EXPECT_EQ(r.line_output.find("on the wall. Thanks"), std::string::npos);
        EXPECT_EQ(access(wall_path.c_str(), F_OK), -1); // not even created
    }
}

TEST(OnelinersDoor, AWallThatCannotBeUsedIsSaidSo)
{
    scratch_dir dir;
    wall_path = dir.path(); // a directory
    const door_sim::result r = visit("Hello\r");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.line_output.find("The wall cannot be read just now.\n\r"), std::string::npos);
    EXPECT_NE(r.line_output.find("Sorry, the wall cannot be written just now.\n\r"),
              std::string::npos);
}

TEST(OnelinersDoor, ControlBytesInTheWallAreNotSent)
{
    scratch_dir dir;
    wall_path = dir.path() + "/wall.txt";
    write_file(wall_path, "Eve: \x1b[2Jgone\x07\n");
    const door_sim::result r = visit("\r");
    EXPECT_NE(r.line_output.find("Eve: ?[2Jgone?\n\r"), std::string::npos) << r.line_output;
}

} // namespace
