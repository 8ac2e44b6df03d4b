// The built door with a caller whose terminal takes UTF-8, and the detection of what the
// caller's terminal is, on a pty the test holds.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

// Milliseconds from the door's start to its first question on `pty`; what came is in `got`.
long first_question_after(const node_dir& node,
                          pty_pair& pty,
                          const std::vector<std::string>& args,
                          std::string& got,
                          door_process& door)
{
    const auto start = std::chrono::steady_clock::now();
    door = start_door(node, {"DOOR_COM2=" + pty.slave}, {}, "", args);
    if (!read_until(pty.master, "(\"U\" or \"D\"): ", got))
        return -1;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

} // namespace

TEST(e2e_utf8, a_caller_typing_utf8_finds_the_entry_the_log_holds_in_code_page_437)
{
    node_dir node;
    put_board(node,
              {"03/04/1992 D:\\FILES\\GR\x81N.ZIP - HANS M\x9aLLER",
               "03/05/1992 D:\\FILES\\GRUN.ZIP - JOHN SMITH"});
    node.put("DORINFO1.DEF", dorinfo());
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave, "DOOR_CHARSET=utf-8"});
    std::string got;
    ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
    ASSERT_TRUE(put(pty.master, "D"));
    ASSERT_TRUE(read_until(pty.master, "in the log file: ", got));
    ASSERT_TRUE(put(pty.master, "gr\xc3"));
    ASSERT_TRUE(read_until(pty.master, "gr", got));
    poll(nullptr, 0, 100); // the second byte of the u with two dots comes in a later poll
    ASSERT_TRUE(put(pty.master, "\xbcn\r"));
    ASSERT_TRUE(read_until(pty.master, "continue...", got));
    ASSERT_TRUE(put(pty.master, " "));
    EXPECT_TRUE(read_until_closed(pty.master, got));
    EXPECT_EQ(door.wait(), 0);
    // The echo and the row in UTF-8: the entry of GR\x81N and no other.
    EXPECT_NE(got.find("gr\xc3\xbcn\n\r"), std::string::npos) << got;
    EXPECT_NE(got.find("GR\xc3\xbcN.ZIP"), std::string::npos) << got;
    EXPECT_NE(got.find("HANS M\xc3\x9cLLER"), std::string::npos) << got;
    EXPECT_EQ(got.find("GRUN.ZIP"), std::string::npos) << got;
    EXPECT_NE(got.find("Total matches found: \x1b[33m1"), std::string::npos) << got;
    // No byte from 80h up went out alone.
    for (size_t i = 0; i < got.size(); ++i)
        if (static_cast<uint8_t>(got[i]) >= 0x80) {
            ASSERT_GE(static_cast<uint8_t>(got[i]), 0xC2) << i;
            i += static_cast<uint8_t>(got[i]) >= 0xE0 ? 2u : 1u;
        }
}

TEST(e2e_detect, a_terminal_that_answers_nothing_adds_at_most_the_bound_to_the_start)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo());
    long plain_ms = 0, detect_ms = 0;
    std::string detect_got;
    for (const bool detect : {false, true}) {
        pty_pair pty;
        std::string got;
        door_process door;
        const long ms = first_question_after(node,
                                             pty,
                                             detect ? std::vector<std::string>{"-a"}
                                                    : std::vector<std::string>{},
                                             got,
                                             door);
        ASSERT_GE(ms, 0) << got;
        (detect ? detect_ms : plain_ms) = ms;
        if (detect)
            detect_got = got;
        ASSERT_TRUE(put(pty.master, "x"));
        EXPECT_EQ(door.wait(), 0);
    }
    EXPECT_EQ(detect_got.substr(0, 4), "\x1b[6n"); // asked, once, and given up on
    EXPECT_EQ(detect_got.find("\x1b[6n", 1), std::string::npos);
    EXPECT_LT(detect_ms - plain_ms, 1300) << plain_ms << " ms without, " << detect_ms << " with";
}

TEST(e2e_detect, the_answers_set_the_terminal_and_never_reach_the_search)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo());
    const std::string log = node.root() + "/door.log";
    pty_pair pty;
    door_process door =
        start_door(node, {"DOOR_COM2=" + pty.slave, "DOOR_DETECT=1", "DOOR_LOG=" + log});
    std::string got;
    // A UTF-8 terminal of 132 x 50, its cursor at the top: the two-byte character moved it
    // one column.
    ASSERT_TRUE(read_until(pty.master, "\x1b[6n", got));
    ASSERT_TRUE(put(pty.master, "\x1b[1;1R"));
    ASSERT_TRUE(read_until(pty.master, "\xc3\xa9\x1b[6n", got));
    ASSERT_TRUE(put(pty.master, "\x1b[50;132R\x1b[1;2R"));
    const std::vector<typed> answers = {
        {"(\"U\" or \"D\"): ", "D"},
        {"in the log file: ", "chess\r"},
        {"continue...", " "},
    };
    got += play_caller(pty.master, answers);
    EXPECT_EQ(door.wait(), 0);
    EXPECT_NE(got.find(chess_session_bytes()), std::string::npos) << got;
    const std::string logged = slurp(log);
    EXPECT_NE(logged.find("terminal 127 x 50, ANSI, UTF-8"), std::string::npos) << logged;
}
