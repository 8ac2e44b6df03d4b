// The built door with a caller who presses cursor keys: one key is one key.
#include <gtest/gtest.h>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

std::string game(int i) { return "GAME" + std::to_string(i) + ".ZIP"; }
std::string caller(int i) { return "CALLER " + std::to_string(i); }

} // namespace

TEST(e2e_keys, an_arrow_at_the_page_prompt_turns_exactly_one_page)
{
    std::vector<std::string> log;
    // Sixty matches at fifteen rows a page leave pages 31 to 45 and 46 to 60 still to turn, so an
    // arrow taken as several keys would show.
    for (int i = 1; i <= 60; ++i)
        log.push_back("05/01/1992 D:\\FILES\\" + game(i) + " - " + caller(i));
    node_dir node;
    put_board(node, log);
    node.put("DORINFO1.DEF", dorinfo());
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});

    std::string got;
    ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
    ASSERT_TRUE(put(pty.master, "D"));
    ASSERT_TRUE(read_until(pty.master, "in the log file: ", got));
    ASSERT_TRUE(put(pty.master, "game\r"));
    ASSERT_TRUE(read_until(pty.master, page_prompt, got));
    const size_t first_page_end = got.size();
    // The first prompt found must also be the last thing received, so that whatever follows this
    // offset was sent after the arrow.
    ASSERT_EQ(got.find(page_prompt), first_page_end - page_prompt.size());

    // Cursor down is three bytes, ESC [ B, and any of them could pass for a key.
    ASSERT_TRUE(put(pty.master, "\x1b[B"));
    std::string second_page = ansi_clear + ansi(9) +
                              "\n\r Date:            File Name:           Downloaded By: \n\r";
    for (int i = 16; i <= 30; ++i)
        second_page += listing_row("05/01/1992", game(i) + " ", caller(i));
    second_page += page_prompt;
    // Searching from the end of page one keeps its own prompt from matching again.
    ASSERT_TRUE(read_until(pty.master, page_prompt, got, first_page_end));
    // Nothing more comes: the arrow's [ and B turned no page of their own.
    EXPECT_FALSE(read_until(pty.master, "CALLER 31", got, first_page_end, 600));
    EXPECT_EQ(got.substr(first_page_end), second_page);

    ASSERT_TRUE(put(pty.master, "q"));
    EXPECT_TRUE(read_until_closed(pty.master, got));
    // Q at the page prompt ends the door with 1; a listing read to its end gives 0.
    EXPECT_EQ(door.wait(), 1);
}
