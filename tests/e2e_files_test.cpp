// The built door with files that callers and sysops got wrong: log entries holding
// escape sequences and Ctrl-Z bytes, and an ignore list that is there but cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <functional>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

// What a search of the download log left: the caller's bytes up to the door letting go of
// the line, the door's exit code and its text for the sysop.
struct search_result {
    std::string got;
    int exit_code;
    std::string sysop;
};

search_result search_downloads(const node_dir& node, const std::string& text)
{
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
    std::string got;
    EXPECT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
    EXPECT_TRUE(put(pty.master, "D"));
    EXPECT_TRUE(read_until(pty.master, "in the log file: ", got));
    EXPECT_TRUE(put(pty.master, text + "\r"));
    // The end of a listing waits for a key; a door that gave up lets go of the line instead.
    if (read_until(pty.master, "Press any key to continue...", got)) {
        EXPECT_TRUE(put(pty.master, " "));
    }
    EXPECT_TRUE(read_until_closed(pty.master, got));
    const int exit_code = door.wait();
    return {got, exit_code, door.out()};
}

// Every ESC the caller got that does not begin one of the door's colour codes (ESC [ n ; ... m)
// or its clear screen (a form feed, then ESC [ 2 J and ESC [ H).
std::vector<std::string> foreign_escapes(const std::string& sent)
{
    std::string got = sent;
    const std::string clear = "\x0c\x1b[2J\x1b[H";
    for (size_t at = got.find(clear); at != std::string::npos; at = got.find(clear, at + 1))
        got.erase(at + 1, clear.size() - 1);
    std::vector<std::string> foreign;
    for (size_t at = got.find('\x1b'); at != std::string::npos; at = got.find('\x1b', at + 1)) {
        size_t end = at + 1;
        if (end < got.size() && got[end] == '[')
            while (++end < got.size() &&
                   (std::isdigit(static_cast<unsigned char>(got[end])) || got[end] == ';')) {
            }
        if (!(end < got.size() && got[at + 1] == '[' && got[end] == 'm'))
            foreign.push_back(got.substr(at, 8));
    }
    return foreign;
}

} // namespace

TEST(e2e_files, a_log_entry_holding_escape_sequences_sends_no_escape_of_its_own)
{
    node_dir node;
    put_board(node,
              {"03/04/1992 D:\\UPLOADS\\GAMES\\CHESS.ZIP - SOME CALLER",
               "03/05/1992 D:\\FILES\\GAMES\\CHESS\x1b]2;X\x07.ZIP - \x1b[2J\x1b[HFAKE\b\b\b\bJOHN",
               "03/06/1992 D:\\FILES\\GAMES\\CHESSNET.ZIP - JEAN-LUC PICARD"});
    node.put("DOOR.SYS", short_door_sys());
    const auto [got, exit_code, sysop] = search_downloads(node, "chess");
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(foreign_escapes(got), std::vector<std::string>{});
    EXPECT_EQ(got.find('\x07'), std::string::npos);
    EXPECT_EQ(got.find('\b'), std::string::npos);
    EXPECT_EQ(got,
              title_and_questions("D", "chess") + listing_head("03/04/1992") +
                  listing_row("03/04/1992", "CHESS.ZIP ", "SOME CALLER") +
                  listing_row("03/05/1992", "CHESS.]2;X..ZIP", ".[2J.[HFAKE....JOHN") +
                  listing_row("03/06/1992", "CHESSNET.ZIP", "JEAN-LUC PICARD") + listing_total(3));
}

TEST(e2e_files, a_ctrl_z_in_the_second_line_hides_none_of_the_later_matches)
{
    node_dir node;
    put_board(node, {});
    node.put("DOWNLOAD.LOG",
             crlf({"03/04/1992 D:\\UPLOADS\\GAMES\\CHESS.ZIP - SOME CALLER",
                   "03/05/1992 D:\\FILES\\GAMES\\UP\x1aLOAD.ZIP - EVE",
                   "03/06/1992 D:\\FILES\\GAMES\\CHESSNET.ZIP - JEAN-LUC PICARD",
                   "03/07/1992 D:\\FILES\\GAMES\\CHESS3D.ZIP - ZED"}) +
                 "\x1a");
    node.put("DOOR.SYS", short_door_sys());
    const auto [got, exit_code, sysop] = search_downloads(node, "chess");
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(got,
              title_and_questions("D", "chess") + listing_head("03/04/1992") +
                  listing_row("03/04/1992", "CHESS.ZIP ", "SOME CALLER") +
                  listing_row("03/06/1992", "CHESSNET.ZIP", "JEAN-LUC PICARD") +
                  listing_row("03/07/1992", "CHESS3D.ZIP ", "ZED") + listing_total(3));
}

TEST(e2e_files, an_ignore_cfg_that_cannot_be_read_shows_no_entry_of_an_ignored_area)
{
    // Failures that hold for root too, since the tests may run as root.
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* cause;
    } cases[] = {
        {"a directory", [](const std::string& path) { mkdir(path.c_str(), 0755); }, "not a file"},
        {"a directory under another case",
         [](const std::string& path) {
             mkdir((path.substr(0, path.size() - 10) + "IGNORE.CFG").c_str(), 0755);
         },
         "not a file"},
        {"a fifo", [](const std::string& path) { mkfifo(path.c_str(), 0644); }, "not a file"},
        {"a link to itself",
         [](const std::string& path) { symlink(path.c_str(), path.c_str()); },
         "it cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_dir node;
        put_board(node, chess_downloads);
        std::filesystem::remove(node.file("ignore.cfg"));
        c.make(node.file("ignore.cfg"));
        node.put("DOOR.SYS", short_door_sys());
        auto expected = node.snapshot();
        expected["DOOR.SYS"].bytes = crlf({"John Smith", "2", "2400", "45", "G"});
        const auto [got, exit_code, sysop] = search_downloads(node, "chess");
        EXPECT_EQ(exit_code, 0);
        EXPECT_EQ(got,
                  title_and_questions("D", "chess") + ansi(12) +
                      "\n\r\n\r Sorry, the log cannot be searched just now.  Please try again "
                      "later.\n\r");
        EXPECT_EQ(got.find("CALLER"), std::string::npos);
        EXPECT_EQ(sysop,
                  std::string("\n *** SYSOP *** IGNORE.CFG cannot be read (") + c.cause +
                      ").  No log was searched.\n");
        EXPECT_EQ(node.snapshot(), expected);
    }

    // With the ignore list readable, the area it names is hidden: the same board, the same
    // search, shows only the entry outside it.
    node_dir node;
    put_board(node, chess_downloads);
    node.put("ignore.cfg", crlf({"D:\\UPLOADS\\"}));
    node.put("DOOR.SYS", short_door_sys());
    const auto [got, exit_code, sysop] = search_downloads(node, "chess");
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(got,
              title_and_questions("D", "chess") + listing_head("03/04/1992") +
                  listing_row("03/06/1992", "CHESSNET.ZIP", "JEAN-LUC PICARD") + listing_total(1));
    EXPECT_EQ(sysop, "");
}
