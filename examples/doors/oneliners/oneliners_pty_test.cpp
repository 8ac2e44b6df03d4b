// The built door on twenty nodes at once, each a remote caller on a pty of its own at 38400,
// all writing on one wall: afterwards the wall holds every line whole, once, and beside it
// lies only its lock file, no temporary of a replacement.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pty_caller.h"

namespace {

using namespace pty_test;

constexpr int nodes = 20;

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

TEST(OnelinersPty, TwentyNodesWriteOnOneWallAtOnce)
{
    scratch_dir board;
    const std::string wall = board.path() + "/oneliners.txt";
    write_file(wall, "Sysop: Welcome to the wall\n");

    std::vector<std::unique_ptr<pty_caller>> callers;
    for (int n = 1; n <= nodes; ++n) {
        const std::string node = board.path() + "/node" + std::to_string(n);
        ASSERT_EQ(mkdir(node.c_str(), 0755), 0);
        write_file(node + "/DORINFO1.DEF", dorinfo("CALLER", "N" + two_digits(n)));
        callers.push_back(std::make_unique<pty_caller>());
        ASSERT_TRUE(callers.back()->ready());
        ASSERT_TRUE(callers.back()->start(ONELINERS, node, {"ONELINERS_WALL=" + wall}));
    }
    // Every caller reads the wall and is asked for a line before any of them answers.
    for (int n = 1; n <= nodes; ++n) {
        pty_caller& caller = *callers[static_cast<size_t>(n - 1)];
        ASSERT_TRUE(
            caller.wait_for("Your line, Caller N" + two_digits(n) + " (Enter for none):\n\r> "))
            << "node " << n << ": " << caller.seen();
        EXPECT_NE(caller.seen().find("Sysop: Welcome to the wall\n\r"), std::string::npos);
    }
    for (int n = 1; n <= nodes; ++n)
        callers[static_cast<size_t>(n - 1)]->send("Greetings from node " + std::to_string(n) +
                                                  "\r");
    for (int n = 1; n <= nodes; ++n) {
        pty_caller& caller = *callers[static_cast<size_t>(n - 1)];
        EXPECT_EQ(caller.wait_exit(), 0) << "node " << n << ": " << caller.seen();
        EXPECT_NE(caller.seen().find("Your line is on the wall. Thanks!"), std::string::npos)
            << "node " << n << ": " << caller.seen();
    }

    std::istringstream in(read_file(wall));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<size_t>(nodes + 1)) << read_file(wall);
    EXPECT_EQ(lines[0], "Sysop: Welcome to the wall");
    for (int n = 1; n <= nodes; ++n) {
        const std::string expected =
            "Caller N" + two_digits(n) + ": Greetings from node " + std::to_string(n);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected;
    }

    std::vector<std::string> beside;
    if (DIR* dir = opendir(board.path().c_str())) {
        while (const dirent* entry = readdir(dir))
            if (const std::string name = entry->d_name;
                name != "." && name != ".." && name.rfind("node", 0) != 0)
                beside.push_back(name); // a temporary of a replacement begins with a dot
        closedir(dir);
    }
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"oneliners.txt", "oneliners.txt.lock"}));
}

} // namespace
