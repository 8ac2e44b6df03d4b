// The built door on a caller's line: a pty the test holds, a telnet socket pair, a socket
// passed by DOOR32.SYS, a device that is not there, and drop files in every case of name.
#include <gtest/gtest.h>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

// The typed answers of a short search, each sent once the door has asked for it.
struct typed {
    std::string after; // what the door sends before it reads the answer
    std::string keys;
};

const std::vector<typed> chess_search = {
    {"(\"U\" or \"D\"): ", "D"},
    {"in the log file: ", "chess\r"},
    {"continue...", " "},
};

// Plays the caller on `fd` and reads until the door lets go of the line.
std::string play_caller(int fd, const std::vector<typed>& answers)
{
    std::string got;
    size_t from = 0;
    for (const typed& answer : answers) {
        if (!read_until(fd, answer.after, got, from)) {
            ADD_FAILURE() << "never came: " << answer.after << "\ngot: " << got;
            return got;
        }
        from = got.find(answer.after, from) + answer.after.size();
        EXPECT_TRUE(put(fd, answer.keys));
    }
    EXPECT_TRUE(read_until_closed(fd, got));
    return got;
}

// What the caller of the door's scenario tests receives for D, chess and a key.
std::string chess_session_bytes()
{
    return title_and_questions("D", "chess") + listing_head("03/04/1992") +
           listing_row("03/04/1992", "CHESS.ZIP ", "SOME CALLER") +
           listing_row("03/06/1992", "CHESSNET.ZIP ", "UC PICARD") + listing_total(2);
}

struct drop_file_case {
    const char* name;
    std::string file;
    std::string bytes;
    std::string written_back; // the file afterwards: as it was when nothing is written back
};

std::vector<drop_file_case> remote_drop_files(int minutes_after)
{
    return {
        {"DORINFO1.DEF", "DORINFO1.DEF", dorinfo(), dorinfo()},
        {"DOOR.SYS short form", "DOOR.SYS", short_door_sys(),
         crlf({"John Smith", "2", "2400", std::to_string(minutes_after), "G"})},
        {"CHAIN.TXT", "CHAIN.TXT", crlf(chain_txt_lines()), chain_txt_written("JOHN SMITH", minutes_after)},
    };
}

// Only the drop file may have changed, and only to what the kit writes back.
void expect_only_written_back(const node_dir& node, std::map<std::string, entry_state> before,
                              const drop_file_case& c)
{
    before[c.file].bytes = c.written_back;
    EXPECT_EQ(node.snapshot(), before);
    EXPECT_EQ(node.get(c.file), c.written_back);
}

} // namespace

TEST(e2e_pty, a_short_search_reaches_the_caller_byte_for_byte)
{
    for (const drop_file_case& c : remote_drop_files(45)) {
        SCOPED_TRACE(c.name);
        node_dir node;
        put_board(node, chess_downloads);
        node.put(c.file, c.bytes);
        const auto before = node.snapshot();
        pty_pair pty;
        const door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
        EXPECT_EQ(play_caller(pty.master, chess_search), chess_session_bytes());
        EXPECT_EQ(door.wait(), 0);
        expect_only_written_back(node, before, c);
        EXPECT_EQ(door.out(), ""); // nothing for the sysop, and nothing of the caller's
    }
}

TEST(e2e_pty, a_caller_who_hangs_up_ends_the_door_with_the_drop_file_written_back)
{
    for (const drop_file_case& c : remote_drop_files(45)) {
        SCOPED_TRACE(c.name);
        node_dir node;
        put_board(node, chess_downloads);
        node.put(c.file, c.bytes);
        const auto before = node.snapshot();
        pty_pair pty;
        const door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
        std::string got;
        ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
        ASSERT_TRUE(put(pty.master, "D"));
        ASSERT_TRUE(read_until(pty.master, "in the log file: ", got));
        pty.close_master();
        EXPECT_EQ(door.wait(), 1);
        expect_only_written_back(node, before, c);
    }
}
