// The log search door on the simulated platform: whole sessions from the drop file to the
// exit code, the rows and pages a search shows, and what an ignore list hides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/row_buffer.h"
#include "app/vok_door.h"
#include "doorkit/door.h"
#include "kit/session/door_session.h"
#include "platform/dos.h"
#include "platform/cp437.h"
#include "tests/board.h"
#include "tests/caller_terminal.h"

using namespace doorkit;
using namespace vok;

namespace {

// The change to light cyan. The door's first blue code, 1;34, switches bold on and it stays on, so
// the changes after it name the foreground alone.
const char* const esc_36 = "\x1b[36m";

// The files of a board as a test wants them: a test changes the fields it cares about, and files()
// turns them into the named contents the simulated disk starts with. The first line of `config` is
// the path of the download log, the second that of the upload log.
struct board_files {
    std::vector<std::string> download = {
        "03/04/1992 D:\\UPLOADS\\GAMES\\CHESS.ZIP - SOME CALLER",
        "03/05/1992 D:\\FILES\\UTILS\\PKZIP.EXE - JOHN SMITH",
        "03/06/1992 D:\\FILES\\GAMES\\CHESSNET.ZIP - JEAN-LUC PICARD",
    };
    std::vector<std::string> upload = {"04/01/1992 D:\\UPLOADS\\TEXT\\FAQ.TXT - SUE STORM"};
    std::vector<std::string> ignore; // no ignore.cfg when empty and `has_ignore` is false
    bool has_ignore = true;
    std::string config = crlf({"DOWNLOAD.LOG", "UPLOAD.LOG"});
    std::string dorinfo = crlf(dorinfo_lines()); // John Smith, ANSI, COM2 at 2400

    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> f = {{"DORINFO1.DEF", dorinfo},
                                                {"DOWNLOAD.LOG", crlf(download)},
                                                {"UPLOAD.LOG", crlf(upload)}};
        // An empty `config` stands for a board with no vok_door.cfg at all, not for one with an
        // empty file.
        if (!config.empty())
            f["vok_door.cfg"] = config;
        // `has_ignore` alone decides whether the file is there. With it set and `ignore` empty the
        // door finds an empty list; with it cleared the entries in `ignore` are left out too.
        if (has_ignore)
            f["ignore.cfg"] = crlf(ignore);
        return f;
    }
};

// The door on a freshly loaded program.
scenario door_session_on(std::map<std::string, std::string> files)
{
    scenario scene = door_scenario(std::move(files), door_main);
    // The door's counters are globals that outlive a run within this test program, so a total or a
    // half-filled page of the run before would show up in the next. `pages_shown` is not among
    // them: the tests that read the sysop log clear it themselves.
    scene.before = [] {
        door_kit_reset();
        total_matches = 0;
        page_lines = 0;
    };
    return scene;
}

// The caller types each text in turn, a second apart.
scenario_result run_door(const board_files& board, const std::vector<std::string>& typed)
{
    scenario scene = door_session_on(board.files());
    uint32_t tick = 0;
    for (const std::string& text : typed)
        scene.events.push_back(caller_sends(tick += 18, text));
    return run_scenario(scene);
}

// The user column of every row shown, in order.
std::vector<std::string> users_shown(const std::string& line_output)
{
    std::vector<std::string> users;
    // The light red code and the eight blanks that follow a file name of up to 13 characters (21 -
    // 13). A longer name leaves fewer blanks, so its row is not found by this and such rows are
    // checked by their bytes instead.
    const std::string row_user = "\x1b[31m        ";
    for (size_t at = line_output.find(row_user); at != std::string::npos;
         at = line_output.find(row_user, at + 1)) {
        const size_t from = at + row_user.size();
        // The user ends at the next colour code or line end, whichever comes first. Line ends are
        // sent as LF CR, so looking for the LF is enough.
        const size_t to = line_output.find_first_of("\x1b\n", from);
        users.push_back(line_output.substr(from, to - from));
    }
    return users;
}

bool has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

} // namespace

TEST(log_search, a_whole_remote_ansi_session)
{
    // PKZIP.EXE, the middle entry, does not hold the text, so two rows are expected out of three
    // lines.
    const scenario_result r = run_door(board_files{}, {"D", "chess\r", " "});
    EXPECT_EQ(r.exit_code, 0);
    // In a row the date is set right in 11 columns, the name follows seven blanks and is filled to
    // 13, and the user follows eight more: 11 + 7 + 13 + 8 = 39 columns before him. The text is
    // echoed as it was typed, in lower case.
    const std::string expected =
        std::string("\x1b[0;0;37;40m") + ansi_clear + "\x1b[1;34m" +
        "\n\r Upload/Download Log Search Door" + esc_36 +
        "\n\r Search the Upload or Download log?  (\"U\" or \"D\"): " + "\x1b[33m" + "D\n\r" +
        esc_36 + "\n\r Enter the text to search for in the log file: " + "\x1b[33m" + "chess" +
        "\n\r" + esc_36 + ansi_clear + "\n\r Earliest entry in log file: " + "\x1b[35m" +
        " 03/04/1992\n\r" + "\x1b[34m" +
        "\n\r\n\r Date:            File Name:           Downloaded By: \n\r" + esc_36 + "\x1b[32m" +
        "\n\r 03/04/1992" + esc_36 + "       CHESS.ZIP    " + "\x1b[31m" + "        SOME CALLER" +
        "\x1b[32m" + "\n\r 03/06/1992" + esc_36 + "       CHESSNET.ZIP " + "\x1b[31m" +
        "        JEAN-LUC PICARD" + "\x1b[34m" + "\n\r\n\r Total matches found: " + "\x1b[33m" +
        "2" + "\x1b[35m" + "\n\r\n\r Press any key to continue...";
    EXPECT_EQ(r.line_output, expected);

    // The same bytes are played into a terminal, whose rows and columns count from 0. The LF after
    // the clear puts the earliest entry on row 1, and the line ends after it put the heading on
    // row 4 and the first match on row 6. The blank sent after "Downloaded By:" is not in the
    // row's text.
    caller_terminal terminal;
    terminal.feed(r.line_output);
    EXPECT_EQ(terminal.row_text(1), " Earliest entry in log file:  03/04/1992");
    EXPECT_EQ(terminal.row_text(4), " Date:            File Name:           Downloaded By:");
    EXPECT_EQ(terminal.row_text(6), " 03/04/1992       CHESS.ZIP            SOME CALLER");
    EXPECT_EQ(terminal.row_text(6).find("03/04"), 1u);  // columns 2 to 11
    EXPECT_EQ(terminal.row_text(6).find("CHESS"), 18u); // column 19
    EXPECT_EQ(terminal.row_text(6).find("SOME"), 39u);  // column 40
    // Screen attributes use the PC's numbers, not those of ANSI: bold 32, 36, 31 and 33 come out
    // as 10 light green, 11 light cyan, 12 light red and 14 yellow.
    EXPECT_EQ(terminal.attribute(6, 1), 10);
    EXPECT_EQ(terminal.attribute(6, 18), 11);
    EXPECT_EQ(terminal.attribute(6, 39), 12);
    EXPECT_EQ(terminal.row_text(7), " 03/06/1992       CHESSNET.ZIP         JEAN-LUC PICARD");
    EXPECT_EQ(terminal.row_text(9), " Total matches found: 2");
    EXPECT_EQ(terminal.attribute(9, 22), 14);
    EXPECT_EQ(terminal.row_text(11), " Press any key to continue...");
}

TEST(log_search, pages_hold_fifteen_rows)
{
    board_files board;
    board.download.clear();
    // The day in each date is the entry's number, so "05/16/1992" under the second heading proves
    // which row the page begins with.
    for (int i = 1; i <= 16; ++i)
        board.download.push_back("05/" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                                 "/1992 D:\\FILES\\GAMES\\GAME" + std::to_string(i) +
                                 ".ZIP - CALLER " + std::to_string(i));
    const std::string prompt =
        "\n\r\n\r Press \x1b[37m\"Q\"\x1b[35m to Quit, any other key to continue...";

    // A page that is exactly full with nothing after it must go straight to the total. The
    // question about the next page belongs only before a sixteenth row.
    board_files fifteen = board;
    fifteen.download.pop_back();
    scenario_result r = run_door(fifteen, {"D", "game\r", " "});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(has(r.line_output, "to Quit"));
    EXPECT_TRUE(has(r.line_output, "Total matches found: \x1b[33m15"));

    // The upload log gets the same sixteen entries, so the second page is checked under the
    // heading for uploads, which ends without the blank that the one for downloads has.
    board.upload = board.download;
    r = run_door(board, {"U", "game\r", "x", " "});
    EXPECT_EQ(r.exit_code, 0);
    const size_t at = r.line_output.find("to Quit");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(has(r.line_output,
                    prompt + ansi_clear +
                        "\x1b[34m\n\r Date:            File Name:           Uploaded By:\n\r"
                        "\x1b[32m\n\r 05/16/1992"));
    EXPECT_EQ(users_shown(r.line_output).size(), 16u);
    // Cut at the prompt, the output holds the sixteenth row and nothing of the first page, so no
    // row is sent twice.
    EXPECT_EQ(users_shown(r.line_output.substr(at)), std::vector<std::string>{"CALLER 16"});

    // Quitting takes Q in either case and gives exit code 1, where a listing seen to its end gives
    // 0. The total is left out and the sixteenth row is not sent.
    for (const char* quit : {"Q", "q"}) {
        r = run_door(board, {"D", "game\r", quit});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_FALSE(has(r.line_output, "Total matches"));
        EXPECT_EQ(users_shown(r.line_output).size(), 15u);
    }
}

TEST(log_search, a_caller_whose_enter_is_cr_lf_or_del_for_backspace_searches_as_any_other)
{
    board_files board;
    board.download.clear();
    for (int i = 1; i <= 16; ++i)
        board.download.push_back("05/" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                                 "/1992 D:\\FILES\\GAMES\\GAME" + std::to_string(i) +
                                 ".ZIP - CALLER " + std::to_string(i));
    // "game\r\0" is built with its length of 6, as a plain literal would end at the NUL. The text
    // with the DEL is written in two pieces because "\x7fe" would be read as one long hex escape.
    const struct {
        const char* name;
        std::vector<std::string> typed;
    } callers[] = {
        {"CR LF at once", {"D", "game\r\n", "q"}},
        {"CR and LF apart", {"D", "game\r", "\n", "q"}},
        {"CR NUL", {"D", std::string("game\r\0", 6), "q"}},
        {"DEL for a typing error",
         {"D",
          "gamx\x7f"
          "e\r",
          "q"}},
    };
    // In the case with CR and LF apart, the LF arrives at tick 54, a second after the CR, when
    // page one already waits at its prompt; it must not be taken for the key that answers it.
    for (const auto& c : callers) {
        SCOPED_TRACE(c.name);
        const scenario_result r = run_door(board, c.typed);
        // Page one waited at its prompt for the caller's Q; a stray key would have shown
        // page two and the total.
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(users_shown(r.line_output).size(), 15u);
        EXPECT_TRUE(has(r.line_output, "any other key to continue..."));
        EXPECT_FALSE(has(r.line_output, "Total matches"));
    }
}

TEST(log_search, what_matches_and_what_is_hidden)
{
    board_files board;
    board.download = {
        "01/01/1993 D:\\FILES\\GAMES\\Chess.zip - Some Caller",
        "01/02/1993 D:\\CHESS\\UTILS\\PKZIP.EXE - ANNE",          // the text in the path only
        "CHESS 1993 D:\\FILES\\UTILS\\LIST.ZIP - ANNE",           // and in the date only
        "01/03/1993 D:\\FILES\\SYSOP\\CHESSBOT.ZIP - ANNE",       // an ignored area
        "01/04/1993 D:\\FILES\\SYSOP\\CHESSMOD.ZIP - john smith", // ignored, but the caller's
        "01/05/1993 D:\\FILES\\GAMES\\MOVES.TXT - CHESS-MASTER",  // a user with a "-"
        "01/06/1993 D:\\FILES\\GAMES\\MOVES-2.TXT-CHESS",         // no " - ": the last "-"
    };
    // The entry is in lower case while the paths are in upper case, so hiding an area must not
    // depend on case.
    board.ignore = {"d:\\files\\sysop\\"};
    scenario_result r = run_door(board, {"d", "CHESS\r", " "});
    EXPECT_EQ(r.exit_code, 0);
    // Three of the seven lines count: one by its name, one by the caller's own entry in the
    // ignored area and one by its user. The last line does not, because cutting it at its last "-"
    // leaves the user HESS. Names typed in small letters in the log come out in capitals.
    EXPECT_EQ(users_shown(r.line_output),
              (std::vector<std::string>{"SOME CALLER", "JOHN SMITH", "CHESS-MASTER"}));
    EXPECT_TRUE(has(r.line_output, "Total matches found: \x1b[33m3"));
    // The first " - " parts the name from the user, whose own "-" stays his; a line without
    // one is cut at its last "-", and the character after it is dropped.
    r = run_door(board, {"d", "moves\r", " "});
    EXPECT_TRUE(has(r.line_output, "       MOVES.TXT    \x1b[31m        CHESS-MASTER"));
    EXPECT_TRUE(has(r.line_output, "       MOVES-2.TXT  \x1b[31m        HESS"));

    // Without the file the list in `ignore` is not in force, so ANNE's CHESSBOT.ZIP joins the
    // three rows from before, and the sysop is told why.
    board.has_ignore = false;
    r = run_door(board, {"d", "chess\r", " "});
    EXPECT_EQ(users_shown(r.line_output).size(), 4u);
    EXPECT_EQ(r.sysop_text, "\n *** SYSOP *** No IGNORE.CFG present.  Displaying all areas.\n");
}

TEST(log_search, only_the_callers_own_name_shows_an_ignored_entry)
{
    // John Smith calls: each entry is in an ignored area, by a user named as the row says.
    const struct {
        const char* user;
        bool shown;
    } cases[] = {
        {"JOHN SMITH", true},
        {"john smith", true}, // without regard to case
        {"JOHN SMITHSON", false},
        {"JOHN SMIT", false},
        {"JOHN", false},
        {"JOHN SMITH JR", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        board_files board;
        board.download = {std::string("01/01/1993 D:\\FILES\\SYSOP\\CHESS.ZIP - ") + c.user};
        // The area is ignored in each case, so a row can appear only because the user was taken
        // for the caller.
        board.ignore = {"D:\\FILES\\SYSOP\\"};
        const scenario_result r = run_door(board, {"d", "chess\r", " "});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(users_shown(r.line_output).size(), c.shown ? 1u : 0u);
    }
}

namespace {

// Bytes the caller receives that are not text: the door's own colour codes (ESC [ ... m), its
// line ends and its form feeds. Anything else is a control byte that came from somewhere else.
// The door's own ANSI clear (a form feed, erase, home) taken down to its form feed.
std::string without_own_clears(std::string bytes)
{
    // The clear is eight bytes and seven are erased, which leaves the form feed. Without this,
    // foreign_controls would report the escapes of erase and home, since it lets only colour codes
    // pass.
    const std::string clear = "\x0c\x1b[2J\x1b[H";
    for (size_t at = bytes.find(clear); at != std::string::npos; at = bytes.find(clear, at + 1))
        bytes.erase(at + 1, clear.size() - 1);
    return bytes;
}

std::string foreign_controls(const std::string& sent)
{
    const std::string line_output = without_own_clears(sent);
    std::string foreign;
    for (size_t i = 0; i < line_output.size(); ++i) {
        // The byte is made unsigned before it is compared: as a signed char, B0h would be negative
        // and count as a control byte below 20h.
        const auto c = static_cast<uint8_t>(line_output[i]);
        if (c == 0x1b) {
            // The scan goes over '[' and then digits and semicolons. For ESC [1;34m it stops at
            // the 'm' and the whole code is passed over; for ESC [2J it stops at the 'J', so the
            // ESC is reported and "[2J" goes on as plain text.
            size_t end = i + 1;
            if (end < line_output.size() && line_output[end] == '[')
                while (++end < line_output.size() &&
                       (std::isdigit(static_cast<unsigned char>(line_output[end])) ||
                        line_output[end] == ';')) {
                }
            if (end < line_output.size() && line_output[i + 1] == '[' && line_output[end] == 'm') {
                // `i` is left on the 'm', and the loop's own step moves past it.
                i = end;
                continue;
            }
        }
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\x0c') || c == 0x7f || c == 0x1b)
            foreign += static_cast<char>(c);
    }
    return foreign;
}

} // namespace

TEST(log_search, log_entries_cannot_drive_the_callers_terminal)
{
    board_files board;
    // Control bytes are put in each field the door shows: the date of the earliest entry, the file
    // name and the user. "\x07" and "EVIL" are separate pieces because the E would be read as part
    // of the hex escape, and the last line is given its length of 36 so that its NULs stay in.
    board.download = {
        "\x1b[2J3/1992 D:\\F\\FIRST.ZIP - NOBODY", // the earliest entry's date
        "03/04/1992 D:\\UPLOADS\\GAMES\\CHESS\x1b[2J.ZIP - \x1b]2;X\x07"
        "EVIL\b\b\b\bJOHN",
        "03/05/1992 D:\\FILES\\CHESS\x16\x01\x0c.ZIP - \x7f\x01\xb0\xdb CP437\x1b[1;1H\x1b[0m> ",
        std::string("03/06/1992 D:\\FILES\\CHESS\0.ZIP - N\0L", 36),
    };
    scenario scene = door_session_on(board.files());
    // The snapshot at tick 50 falls between Enter at 36 and the closing key at 54, so it shows the
    // sysop's screen with the finished listing on it.
    scene.events = {caller_sends(18, "D"),
                    caller_sends(36, "chess\r"),
                    screen_snapshot(50),
                    caller_sends(54, " ")};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(foreign_controls(r.line_output), "");
    EXPECT_EQ(times_sent("\x0c"), 2); // the door's own two clears
    // Each control byte is a dot in its place, so the columns stay where they were.
    EXPECT_TRUE(has(r.line_output, "Earliest entry in log file: \x1b[35m .[2J3/1992\n\r"));
    // With its two dots the name is exactly 13 characters long and gets no padding. Each backspace
    // also becomes a dot, so EVIL stays readable before JOHN.
    EXPECT_TRUE(has(r.line_output, "       CHESS.[2J.ZIP\x1b[31m        .]2;X.EVIL....JOHN"));
    // The graphics B0h and DBh go through as they are, while the 7Fh before them becomes a dot.
    // The 'm' of the entry's own colour code is now text, and is put in capitals like the rest.
    EXPECT_TRUE(
        has(r.line_output, "       CHESS....ZIP \x1b[31m        ..\xb0\xdb CP437.[1;1H.[0M> "));
    // A NUL becomes a dot as well, and does not end the name or the user early.
    EXPECT_TRUE(has(r.line_output, "       CHESS..ZIP   \x1b[31m        N.L"));
    EXPECT_TRUE(has(r.line_output, "Total matches found: \x1b[33m3"));

    // The terminal proves it from the other side: had an escape got through, the clear or the
    // cursor move would have disturbed these rows.
    caller_terminal terminal;
    terminal.feed(r.line_output);
    EXPECT_EQ(terminal.row_text(1), " Earliest entry in log file:  .[2J3/1992");
    EXPECT_EQ(terminal.row_text(6), " 03/04/1992       CHESS.[2J.ZIP        .]2;X.EVIL....JOHN");
    EXPECT_EQ(terminal.row_text(8), " 03/06/1992       CHESS..ZIP           N.L");
    // The sysop's screen shows the same.
    ASSERT_EQ(sim().snapshots.size(), 1u);
    char text[screen_columns + 1];
    // Rows of the local screen are counted from 1 here, so its row 7 is row 6 of the terminal
    // above.
    screen_row_text(sim().snapshots[0], 7, 1, screen_columns, text);
    EXPECT_EQ(std::string(text).substr(0, 57),
              " 03/04/1992       CHESS.[2J.ZIP        .]2;X.EVIL....JOHN");
}

TEST(log_search, a_ctrl_z_in_a_log_line_hides_none_of_the_later_entries)
{
    board_files board;
    board.download = {
        "03/04/1992 D:\\UPLOADS\\GAMES\\CHESS.ZIP - SOME CALLER",
        "03/05/1992 D:\\FILES\\GAMES\\CHESS\x1a.ZIP - EVE",
        "03/06/1992 D:\\FILES\\GAMES\\CHESSNET.ZIP - JEAN-LUC PICARD",
    };
    std::map<std::string, std::string> files = board.files();
    // The file has a Ctrl-Z in its second entry and another after its last line end. A read in DOS
    // text mode would stop at the first, losing two entries, and the second must not make a row of
    // its own.
    files["DOWNLOAD.LOG"] += "\x1a"; // as DOS editors end a file
    scenario scene = door_session_on(files);
    scene.events = {caller_sends(18, "D"), caller_sends(36, "chess\r"), caller_sends(54, " ")};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(users_shown(r.line_output),
              (std::vector<std::string>{"SOME CALLER", "EVE", "JEAN-LUC PICARD"}));
    EXPECT_TRUE(has(r.line_output, "       CHESS..ZIP   \x1b[31m"));
    EXPECT_TRUE(has(r.line_output, "Total matches found: \x1b[33m3"));
}

// If the door cannot tell which areas are hidden it must not list anything. The caller gets an
// apology without the reason; the sysop gets the reason. This differs from a list that is not
// there, which hides nothing.
TEST(log_search, an_ignore_list_that_cannot_be_read_shows_nothing)
{
    board_files board;
    board.ignore = {"D:\\UPLOADS\\"}; // hides SOME CALLER's CHESS.ZIP
    const std::string caller_text =
        "\x1b[31m\n\r\n\r Sorry, the log cannot be searched just now.  Please try again later.\n\r";
    // Faults are filed under the name in capitals, though the board puts the file in as
    // ignore.cfg. The last case opens the list and fails while reading it: a list read in part
    // must count as unreadable, not as a shorter list, or CHESS.ZIP would be shown.
    const struct {
        const char* name;
        std::function<void()> fault;
        std::string cause;
    } cases[] = {
        {"access denied",
         [] { sim().faults.open_errors["IGNORE.CFG"] = dos_error::access_denied; },
         "access denied"},
        {"too many open files",
         [] { sim().faults.open_errors["IGNORE.CFG"] = dos_error::too_many_open; },
         "too many open files"},
        {"a directory in its place",
         [] { sim().faults.open_errors["IGNORE.CFG"] = dos_error::not_a_file; },
         "not a file"},
        {"any other failure",
         [] { sim().faults.open_errors["IGNORE.CFG"] = dos_error::other; },
         "it cannot be opened"},
        {"a read error", [] { sim().faults.read_fails_after["IGNORE.CFG"] = 3; }, "a read error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = door_session_on(board.files());
        scene.events = {caller_sends(18, "D"), caller_sends(36, "chess\r"), caller_sends(54, " ")};
        const std::function<void()> fresh = scene.before;
        // The fault is set from `before`, after the usual reset, so it belongs to this run alone.
        // The first `before` is kept in `fresh` and still called.
        scene.before = [fresh, &c] {
            fresh();
            c.fault();
        };
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(users_shown(r.line_output).empty());
        // Even the date of the earliest entry is held back, as it would come out of a log that was
        // not to be searched.
        EXPECT_FALSE(has(r.line_output, "Earliest entry"));
        EXPECT_TRUE(r.line_output.ends_with(caller_text)) << r.line_output;
        EXPECT_EQ(r.sysop_text,
                  "\n *** SYSOP *** IGNORE.CFG cannot be read (" + c.cause +
                      ").  No log was searched.\n");
        // Enter comes at tick 36, and at least 18 more ticks must pass before the door ends, so
        // that the caller can read the text.
        EXPECT_GE(r.elapsed, 36u + 18u);                        // a pause to read it
        EXPECT_EQ(r.files_written, std::vector<std::string>{}); // DORINFO1.DEF is never written
    }

    // Not there at all is no list: every area is shown.
    scenario scene = door_session_on(board.files());
    scene.events = {caller_sends(18, "D"), caller_sends(36, "chess\r"), caller_sends(54, " ")};
    scene.before = [] {
        door_kit_reset();
        total_matches = 0;
        page_lines = 0;
        sim().faults.unopenable = {"IGNORE.CFG"};
    };
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(users_shown(r.line_output),
              (std::vector<std::string>{"SOME CALLER", "JEAN-LUC PICARD"}));
}

TEST(log_search, answers_and_failures)
{
    board_files board;
    struct answer_case {
        const char* name;
        std::vector<std::string> typed;
        int exit_code;
        std::string line_ends_with;
    };
    // Each case is judged by what the line ends with. A refused key or an empty text ends the door
    // right after its echo, with exit code 0; an accepted answer leads to the last question of the
    // listing.
    const answer_case cases[] = {
        {"D", {"D", "faq\r", " "}, 0, "continue..."},
        {"u", {"u", "faq\r", " "}, 0, "continue..."},
        {"another key", {"x"}, 0, "\x1b[33mx\n\r"},
        // An arrow is no answer: the question waits on for the key that is one.
        {"an arrow, then D", {"\x1b[B", "D", "faq\r", " "}, 0, "continue..."},
        {"an arrow, then another key", {"\x1bOA", "x"}, 0, "\x1b[33mx\n\r"},
        {"an empty text", {"d", "\r"}, 0, "\x1b[33m\n\r"},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = run_door(board, c.typed);
        EXPECT_EQ(r.exit_code, c.exit_code);
        // The size is asserted first: with a shorter output the subtraction below would wrap round
        // to a huge place.
        ASSERT_GE(r.line_output.size(), c.line_ends_with.size());
        EXPECT_EQ(r.line_output.substr(r.line_output.size() - c.line_ends_with.size()),
                  c.line_ends_with);
    }
    EXPECT_EQ(users_shown(run_door(board, {"u", "faq\r", " "}).line_output),
              std::vector<std::string>{"SUE STORM"});

    // A log that cannot be opened is named by its fixed name, whatever the path says.
    board.config = crlf({"C:\\NOWHERE\\DL.LOG", "C:\\NOWHERE\\UL.LOG"});
    for (const auto& [key, panic] :
         {std::pair{"D", "\x1b[5;31m\n*** PANIC *** Error opening !DWNLOAD.LOG"},
          std::pair{"U", "\x1b[5;31m\n\r*** PANIC *** Error opening !UPOAD.LOG"}}) {
        const scenario_result r = run_door(board, {key, "faq\r"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(r.line_output.ends_with(panic)) << key;
        EXPECT_EQ(r.sysop_text, "\nAre you running this from your main bbs directory?\n");
        EXPECT_GE(r.elapsed, 36u + 18u); // the two-second pause after the last key
        // The question about the directory is meant for the sysop, and must not reach the caller's
        // line.
        EXPECT_FALSE(has(r.line_output, "Are you running"));
    }

    // An empty `config` leaves vok_door.cfg out. The door then ends with 1, while a log that will
    // not open ends it with 0.
    board.config.clear();
    board.dorinfo = crlf(dorinfo_lines());
    std::map<std::string, std::string> files = board.files();
    files["EXITINFO.BBS"] = exitinfo_bytes(1493);
    scenario scene = door_session_on(files);
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.sysop_text, "\n\a*** PANIC *** Error opening VOK_DOOR.CFG!\n");
    EXPECT_TRUE(r.line_calls.empty()); // before the kit starts: nothing on the line
    EXPECT_TRUE(r.files_written.empty());
}

TEST(log_search, without_the_clear_bit_pages_follow_one_another)
{
    board_files board;
    board.download.clear();
    for (int i = 1; i <= 16; ++i)
        board.download.push_back("06/01/1992 D:\\F\\X" + std::to_string(i) + ".ZIP - U" +
                                 std::to_string(i));
    std::map<std::string, std::string> files = board.files();
    std::string exitinfo = exitinfo_bytes(1493);
    exitinfo[360] = 0x04; // the caller's screen may not be cleared
    files["EXITINFO.BBS"] = exitinfo;
    scenario scene = door_session_on(files);
    // Sixteen rows make two pages: the key at 54 answers the page prompt and the one at 72 the
    // last question.
    scene.events = {caller_sends(18, "D"),
                    caller_sends(36, "x\r"),
                    caller_sends(54, " "),
                    caller_sends(72, " ")};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(has(r.line_output, "\x0c"));
    // Where a clear would otherwise come, the heading follows the prompt directly, so the second
    // page simply goes on below the first.
    EXPECT_TRUE(has(r.line_output, "continue...\x1b[34m\n\r Date:"));
}

TEST(log_search, lines_that_do_not_fit_the_layout)
{
    const std::string long_user(60, 'W');
    const std::string long_path = "D:\\" + std::string(150, 'P') + "\\";
    struct layout_case {
        const char* name;
        std::string line;
        std::string search;
        std::string file_name, user; // as shown; an empty file name: nothing shown
    };
    // `file_name` holds the name as the row shows it, filled with blanks to 13 columns when it is
    // shorter. In the line with a dashed date the dashes part no user from the name: the name is
    // whole and the user empty.
    const layout_case cases[] = {
        {"no backslash", "07/01/1992 LOOSE.ZIP - ANNE", "loose", "LOOSE.ZIP    ", "ANNE"},
        {"no dash", "07/01/1992 D:\\F\\NODASH.ZIP", "nodash", "NODASH.ZIP   ", ""},
        {"a dashed date, no backslash", "1992-07-01 LOOSE.ZIP", "loose", "LOOSE.ZIP    ", ""},
        {"a long file name, shown to 20",
         "07/01/1992 D:\\F\\AVERYLONGFILENAME.ZIP - ANNE",
         "avery",
         "AVERYLONGFILENAME.ZI",
         "ANNE"},
        {"a name of 15",
         "07/01/1992 D:\\F\\CHESSMASTER.ZIP - ANNE",
         "master",
         "CHESSMASTER.ZIP",
         "ANNE"},
        {"a long user",
         "07/01/1992 D:\\F\\X.ZIP - " + long_user,
         "www",
         "X.ZIP        ",
         std::string(36, 'W')},
        {"a line past 119 characters",
         "07/01/1992 " + long_path + "LONG.ZIP - FAR AWAY",
         "far",
         "LONG.ZIP     ",
         "FAR AWAY"},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        board_files board;
        // The first line is there to be the earliest entry; none of the searched texts occurs in
        // it, so the total must be 1.
        board.download = {"01/01/1992 D:\\F\\FIRST.ZIP - NOBODY", c.line};
        const scenario_result r = run_door(board, {"D", c.search + "\r", " "});
        EXPECT_EQ(r.exit_code, 0);
        // The user's column stays the 40th, with at least one blank before it.
        const std::string blanks(21 - std::max<size_t>(13, c.file_name.size()), ' ');
        EXPECT_TRUE(has(r.line_output, "       " + c.file_name + "\x1b[31m" + blanks + c.user))
            << r.line_output;
        EXPECT_TRUE(has(r.line_output, "Total matches found: \x1b[33m1"));
    }

    // The last line of a log without a line end keeps its last character.
    board_files board;
    std::map<std::string, std::string> files = board.files();
    files["DOWNLOAD.LOG"] = "08/01/1992 D:\\F\\END.ZIP - ZED";
    // If the last character of this line were lost, the path would be UPLOAD.LO and the search
    // with U would end in the panic text instead of a row.
    files["vok_door.cfg"] = "DOWNLOAD.LOG\r\nUPLOAD.LOG"; // and so does the last config line
    files["UPLOAD.LOG"] = "08/02/1992 D:\\F\\UP.ZIP - ZOE";
    for (const char* key : {"D", "U"}) {
        scenario scene = door_session_on(files);
        scene.events = {caller_sends(18, key), caller_sends(36, "z\r"), caller_sends(54, " ")};
        const scenario_result r = run_scenario(scene);
        EXPECT_TRUE(has(r.line_output, "\x1b[31m        Z")) << key;
        EXPECT_TRUE(has(r.line_output, "Total matches found: \x1b[33m1")) << key;
    }
}

namespace {

// What door_printf made of `format`: vsnprintf into its buffer of 255 bytes.
__attribute__((format(printf, 1, 2))) std::string printf_made(const char* format, ...)
{
    // 255 bytes hold 254 characters and the closing NUL; vsnprintf drops what goes past them. A
    // text given as %s also ends at its first NUL.
    char made[255];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(made, sizeof made, format, arguments);
    va_end(arguments);
    return made;
}

} // namespace

TEST(log_search, row_parts_are_what_printf_made_of_them)
{
    // `right` stands for %*s, which puts the blanks before the text, and `left` for %-*s, which
    // puts them after it.
    enum part { plain, right, left };
    struct part_case {
        std::string before; // already in the row
        part how;
        int width;
        std::string text;
    };
    // At the cut, 250 x's leave room for 4 characters: "AB" set right in 11 has 9 blanks first, so
    // only 4 blanks arrive, while set left it gives "AB" and 2 blanks. After 240 x's, 14 of the 19
    // letters fit. After 254, nothing does.
    const part_case cases[] = {
        {"\n\r", right, 11, ""},
        {"\n\r", right, 11, "03/04/1992"},
        {"\n\r", right, 11, "ABCDEFGHIJK"},
        {"\n\r", right, 11, "ABCDEFGHIJKLMNOPQRST"}, // printf never cuts a field to its width
        {"       ", left, 13, ""},
        {"       ", left, 13, "A.ZIP"},
        {"       ", left, 13, "ABCDEFGH1.ZIP"},
        {"       ", left, 13, "AVERYLONGFILENAME.ZIP"},
        {"       ", left, 13, "\x80\xe9\xff.ZIP"},
        {"        ", plain, 0, ""},
        {"        ", plain, 0, "\xb0\xdb\xfe SOME CALLER"},
        {"", right, 0, "X"},
        {"", left, 0, "X"},
        // door_printf's cut at 254 characters: in the padding, in the text, and past it.
        {std::string(250, 'x'), right, 11, "AB"},
        {std::string(240, 'x'), left, 13, "ABCDEFGHIJKLMNOPQRS"},
        {std::string(250, 'x'), left, 13, "AB"},
        {std::string(253, 'x'), right, 5, "ABC"},
        {std::string(254, 'x'), plain, 0, "MORE"},
        {std::string(300, 'x'), plain, 0, "MORE"},
    };
    for (const part_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.size() << " bytes, then " << c.how << " "
                                        << c.width << " \"" << c.text << "\"");
        row_buffer row;
        // `before` goes in through row_add too, so the 300 x's also test a cut within the first
        // part, with the next part then adding nothing.
        row_add(row, c.before.c_str());
        std::string expected;
        switch (c.how) {
        case plain:
            row_add(row, c.text.c_str());
            expected = printf_made("%s%s", c.before.c_str(), c.text.c_str());
            break;
        case right:
            row_add_right(row, c.text.c_str(), static_cast<size_t>(c.width));
            expected = printf_made("%s%*s", c.before.c_str(), c.width, c.text.c_str());
            break;
        case left:
            row_add_left(row, c.text.c_str(), static_cast<size_t>(c.width));
            expected = printf_made("%s%-*s", c.before.c_str(), c.width, c.text.c_str());
            break;
        }
        ASSERT_LE(row.length, row_capacity);
        // The row is taken by its length, not as a string ended by a NUL.
        EXPECT_EQ(std::string(row.bytes, row.length), expected);
    }
}

TEST(log_search, rows_are_the_bytes_door_printf_made_on_the_line_and_the_local_screen)
{
    struct row_case {
        const char* name;
        std::string line, search;
        std::string date, file_name, user; // the fields as the row shows them
    };
    // The date field is the first ten bytes of the line, whatever they are: for a line of nine
    // characters it is the whole line. "X.ZIP -" has no blank after its dash, so it is cut at the
    // last "-" and the name keeps its blank. The first NUL stands at the end of its own literal
    // because "\01" would be read as one octal escape.
    const row_case cases[] = {
        {"short fields", "03/04/1992 D:\\F\\A.ZIP - BO", "bo", "03/04/1992", "A.ZIP", "BO"},
        {"exact widths",
         "03/04/1992 D:\\F\\ABCDEFGH1.ZIP - " + std::string(36, 'U'),
         "abcdefgh1",
         "03/04/1992",
         "ABCDEFGH1.ZIP",
         std::string(36, 'U')},
        {"fields past their columns",
         "03/04/1992 D:\\F\\AVERYLONGFILENAME.ZIP - " + std::string(50, 'V'),
         "avery",
         "03/04/1992",
         "AVERYLONGFILENAME.ZI",
         std::string(36, 'V')},
        {"a name of 14",
         "03/04/1992 D:\\F\\ABCDEFGH12.ZIP - MARY-ANN O'NEIL",
         "mary",
         "03/04/1992",
         "ABCDEFGH12.ZIP",
         "MARY-ANN O'NEIL"},
        {"no file name", "03/04/1992 D:\\F\\- ANNE", "anne", "03/04/1992", "", "ANNE"},
        {"no user", "03/04/1992 D:\\F\\X.ZIP -", "x.zip", "03/04/1992", "X.ZIP ", ""},
        {"a short date", "X\\A - BOB", "bob", "X\\A - BOB", "A", "BOB"},
        {"bytes from 80h up",
         "\xc9\xcd\xcd\xbb\xba 1992 D:\\F\\\x80\xe9\xff.ZIP - \xb0\xdb\xfe GRAPH",
         "graph",
         "\xc9\xcd\xcd\xbb\xba 1992",
         "\x80\xe9\xff.ZIP",
         "\xb0\xdb\xfe GRAPH"},
        {"NULs, made dots",
         std::string("03/04\0"
                     "1992 D:\\F\\N\0L.ZIP - A\0B",
                     29),
         ".zip",
         "03/04.1992",
         "N.L.ZIP",
         "A.B"},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.name);
        board_files board;
        // One line serves as both, so the same ten bytes are checked in two places: after
        // "Earliest entry" as they are, and in the row set right in 11 columns.
        board.download = {c.line}; // the earliest entry and the one match
        scenario scene = door_session_on(board.files());
        scene.events = {caller_sends(18, "D"),
                        caller_sends(36, c.search + "\r"),
                        screen_snapshot(50),
                        caller_sends(54, " ")};
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 0);

        const std::string date = printf_made("\n\r%11s", c.date.c_str());
        const std::string file_name = printf_made("       %-13s", c.file_name.c_str());
        // Names longer than 13 push the blanks before the user, who stays in column 40.
        const int blanks = 21 - std::max(13, static_cast<int>(c.file_name.size()));
        // An empty text in a field of `blanks` columns gives just those blanks, which are sent
        // after the change to light red and so belong to the user's part.
        const std::string user = printf_made("%*s%s", blanks, "", c.user.c_str());
        const std::string expected =
            std::string("\n\r Earliest entry in log file: \x1b[35m") +
            printf_made(" %s\n\r", c.date.c_str()) + "\x1b[34m" +
            printf_made("\n\r\n\r Date:            File Name:           %s",
                        "Downloaded By: \n\r") +
            esc_36 + "\x1b[32m" + date + esc_36 + file_name + "\x1b[31m" + user + "\x1b[34m" +
            "\n\r\n\r Total matches found: ";
        EXPECT_TRUE(has(r.line_output, expected)) << r.line_output;

        // The sysop sees the same row, each part in its colour.
        ASSERT_EQ(sim().snapshots.size(), 1u);
        const screen_model& screen = sim().snapshots[0];
        // The leading LF CR of the date is left off, as it takes no column on the screen.
        const std::string shown = date.substr(2) + file_name + user;
        char text[screen_columns + 1];
        screen_row_text(screen, 7, 1, static_cast<int>(shown.size()), text);
        EXPECT_EQ(std::string(text), shown);
        // The date takes columns 0 to 10, so the name's part begins at 11 with its seven blanks.
        // Blanks are checked for colour as well, which shows that each code is applied before the
        // padding and not after it.
        const size_t name_at = date.size() - 2, user_at = name_at + file_name.size();
        for (size_t column = 0; column < shown.size(); ++column) {
            const int attribute = column < name_at ? 10 : column < user_at ? 11 : 12;
            // The cells count from 0 and screen_row_text from 1: cells[6] is the row read as 7
            // above.
            EXPECT_EQ(screen.cells[6][column].attribute, attribute) << "column " << column + 1;
        }
        // 30 is the width of the label with its two blanks, so the comparison takes in the label
        // and the date and stops before the rest of the row.
        screen_row_text(screen, 2, 1, screen_columns, text);
        EXPECT_EQ(std::string(text).substr(0, 30 + c.date.size()),
                  " Earliest entry in log file:  " + c.date);
    }
}

namespace {

// A download log of `rows` rows for the text GAME, with lines between them that make none (the
// text in the path alone, an ignored area, no text at all), the caller's own entries in an
// ignored area among the rows, and a Ctrl-Z inside one row's user.
struct listing_log {
    std::vector<std::string> lines;
    std::vector<std::string> names, users; // of each row, as the row shows them
    std::vector<size_t> row_at;            // where each row's line begins in the file
};

listing_log listing_of(int rows)
{
    listing_log log;
    size_t at = 0;
    // `at` runs along as the offset of the next line in the finished file. The first row begins at
    // 0; it is 46 characters long, so with its CR LF the second row begins at 48.
    const auto add = [&](const std::string& line) {
        log.lines.push_back(line);
        at += line.size() + 2; // CR LF
    };
    // The filler lines fall at different steps, 4, 5 and 7, so rows and lines that make none
    // alternate without a fixed pattern. The name of each filler holds no GAME except for those in
    // the sysop area, which are hidden by the ignore list.
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        if (i % 4 == 0)
            add("07/01/1992 D:\\GAME\\TEXTS\\README" + n + ".TXT - NOBODY");
        if (i % 5 == 0)
            add("07/02/1992 D:\\FILES\\SYSOP\\GAME" + n + ".ZIP - SOMEONE");
        if (i % 7 == 0)
            add("07/03/1992 D:\\FILES\\UTILS\\PKZIP" + n + ".EXE - ANYONE");
        // Each ninth row lies in the ignored area and is shown only because the caller is John
        // Smith, which keeps that exception in play on pages found ahead of time.
        const bool own = i % 9 == 0;
        const std::string user = own ? "JOHN SMITH" : i == 20 ? "CALLER\x1a" + n : "CALLER " + n;
        // The offset is taken after the fillers are added, so it is that of the row's own line.
        log.row_at.push_back(at);
        add("07/04/1992 D:\\FILES\\" + std::string(own ? "SYSOP" : "GAMES") + "\\GAME" + n +
            ".ZIP - " + user);
        // The blank at the end makes no difference to the row: even "GAME46.ZIP " is 11 characters
        // and is filled to 13.
        log.names.push_back("GAME" + n + ".ZIP ");
        log.users.push_back(i == 20 ? "CALLER." + n : user);
    }
    return log;
}

// The bytes of the listing a plain caller gets, from the earliest entry to the last question.
std::string plain_listing(const listing_log& log)
{
    // A plain caller gets no colour codes, and his clear is the form feed alone.
    const std::string heading = "\n\r Date:            File Name:           Downloaded By: \n\r";
    std::string bytes = "\x0c\n\r Earliest entry in log file:  07/04/1992\n\r\n\r" + heading;
    for (size_t i = 0; i < log.users.size(); ++i) {
        // The prompt is written only when a further row follows a full page: 30 rows have one,
        // before the sixteenth, and 31 rows have two, before the sixteenth and the thirty-first.
        if (i > 0 && i % 15 == 0)
            bytes += "\n\r\n\r Press \"Q\" to Quit, any other key to continue...\x0c" + heading;
        bytes += printf_made("\n\r%11s       %-13s", "07/04/1992", log.names[i].c_str()) +
                 std::string(21 - std::max<size_t>(13, log.names[i].size()), ' ') + log.users[i];
    }
    return bytes + "\n\r\n\r Total matches found: " + std::to_string(log.users.size()) +
           "\n\r\n\r Press any key to continue...";
}

std::string screen_text(const screen_model& screen)
{
    std::string text;
    for (int row = 1; row <= 25; ++row) {
        char line[screen_columns + 1];
        screen_row_text(screen, row, 1, screen_columns, line);
        text += std::string(line) + "\n";
    }
    return text;
}

// Every cell, its letter and its colour, and the cursor.
std::string screen_cells(const screen_model& screen)
{
    // Comparing letters, colours and the cursor catches a page that sends the right bytes to the
    // caller but leaves the sysop's screen in another state.
    std::string cells;
    for (const auto& row : screen.cells)
        for (const screen_cell& cell : row) {
            cells += static_cast<char>(cell.character);
            cells += static_cast<char>(cell.attribute);
        }
    return cells + static_cast<char>(screen.column) + static_cast<char>(screen.row);
}

std::map<std::string, std::string> listing_board(const listing_log& log, bool ansi)
{
    board_files board;
    board.download = log.lines;
    board.ignore = {"D:\\FILES\\SYSOP\\"};
    if (!ansi)
        board.dorinfo = plain_dorinfo(45);
    return board.files();
}

// Answers every page prompt of a listing of `rows` rows, with a screen snapshot at the last.
void answer_pages(scenario& scene, int rows)
{
    uint32_t tick = 18;
    // `tick` is read and raised within one braced list, whose items are evaluated from left to
    // right, so D goes out at 18 and the text at 36.
    scene.events = {caller_sends(tick, "D"), caller_sends(tick += 18, "game\r")};
    // (rows + 14) / 15 is the number of pages, rounded up, and each but the last has a prompt. For
    // 31 rows that is 45 / 15 = 3 pages: answers at 54 and 72, the snapshot at 90 and the closing
    // key at 108.
    for (int page = 1; page < (rows + 14) / 15; ++page)
        scene.events.push_back(caller_sends(tick += 18, " "));
    scene.events.push_back(screen_snapshot(tick += 18));
    scene.events.push_back(caller_sends(tick += 18, " "));
}

} // namespace

TEST(log_search, the_pages_a_listing_makes_ready_are_the_pages_it_would_have_found)
{
    // Windows smaller than a line leave nothing to make ready at a prompt: the listing as it
    // is found at each answer, against which the others are held.
    const size_t views[] = {16, 97, 256, dos_view_size};
    // 15 and 30 fill their last page exactly, while 31 and 46 leave one row alone on a last page.
    for (const int rows : {15, 30, 31, 46}) {
        const listing_log log = listing_of(rows);
        for (const bool ansi : {false, true}) {
            std::string first_output, first_screen;
            for (const size_t view : views) {
                SCOPED_TRACE(testing::Message() << rows << " rows, " << (ansi ? "ANSI" : "plain")
                                                << ", windows of " << view << " bytes");
                scenario scene = door_session_on(listing_board(log, ansi));
                // The earlier `before` is copied into the new one and runs first; the window size
                // is set on top of it.
                scene.before = [before = scene.before, view] {
                    before();
                    sim().faults.view_size = view;
                };
                answer_pages(scene, rows);
                const scenario_result r = run_scenario(scene);
                EXPECT_EQ(r.exit_code, 0);
                // The listing is taken from its clear on: one byte back for the plain form feed,
                // and for ANSI nine, enough to hold the form feed with its erase and home codes.
                const std::string listing =
                    r.line_output.substr(r.line_output.find("\n\r Earliest") - (ansi ? 9 : 1));
                if (!ansi) {
                    EXPECT_EQ(listing, plain_listing(log));
                }
                ASSERT_EQ(sim().snapshots.size(), 1u);
                // The windows of 16 bytes come first in `views` and are kept as the measure; the
                // order of that list matters for this.
                if (view == views[0]) {
                    first_output = listing;
                    first_screen = screen_cells(sim().snapshots[0]);
                    continue;
                }
                // The plain listing is held against its written-out bytes above. The ANSI one is
                // compared here only with that of the smallest windows.
                EXPECT_EQ(listing, first_output);
                EXPECT_EQ(screen_cells(sim().snapshots[0]), first_screen);
            }
        }
    }
}

namespace {

enum class colours { ansi, avatar };

// An ANSI caller from DORINFO1.DEF, or an AVATAR one from DOOR32.SYS (comm type 1, COM1),
// John Smith with 45 minutes, searching the listing's log.
std::map<std::string, std::string> coloured_board(const listing_log& log, colours kind)
{
    board_files board;
    board.download = log.lines;
    board.ignore = {"D:\\FILES\\SYSOP\\"};
    std::map<std::string, std::string> files = board.files();
    if (kind == colours::avatar) {
        // DORINFO1.DEF is taken away, so that DOOR32.SYS is the one drop file the door can find
        // and the caller is an AVATAR one.
        files.erase("DORINFO1.DEF");
        files["DOOR32.SYS"] = crlf({"1", "3", "38400", "SOME BBS", "1", "JOHN SMITH", "JOHN",
                                    "100", "45", "2", "1"});
    }
    return files;
}

// The codes of a change to `colour` (the door's colours are all bright on black: only the
// foreground ever changes).
std::string colour_code(colours kind, uint8_t colour)
{
    // AVATAR sends the PC attribute itself after its two control bytes. ANSI numbers its colours
    // in another order, so the low three bits are looked up: light red is 12, 12 & 7 is 4, and
    // entry 4 is 31. The bright bit is not sent, as bold is already on.
    if (kind == colours::avatar)
        return std::string("\x16\x01") + static_cast<char>(colour);
    constexpr int foreground[8] = {30, 34, 32, 36, 31, 35, 33, 37};
    return "\x1b[" + std::to_string(foreground[colour & 7]) + "m";
}

// The bytes of the listing a caller in colour gets, from the earliest entry to the last
// question: each row's date, file name and user in their colours.
std::string coloured_listing(const listing_log& log, colours kind)
{
    const auto code = [kind](uint8_t colour) { return colour_code(kind, colour); };
    const std::string heading = " Date:            File Name:           Downloaded By: \n\r";
    // The text starts after the clear, so that it is the same for both kinds of caller up to the
    // codes. On the first page light cyan is set after the heading and then replaced by the first
    // row's light green; on later pages the heading is followed by light green directly.
    std::string bytes = "\n\r Earliest entry in log file: " + code(door_colour::light_magenta) +
                        " 07/04/1992\n\r" + code(door_colour::light_blue) + "\n\r\n\r" + heading +
                        code(door_colour::light_cyan);
    for (size_t i = 0; i < log.users.size(); ++i) {
        if (i > 0 && i % 15 == 0) {
            bytes += code(door_colour::light_magenta) + "\n\r\n\r Press " +
                     code(door_colour::white) + "\"Q\"" + code(door_colour::light_magenta) +
                     " to Quit, any other key to continue...";
            // An AVATAR terminal's form feed resets its colour: the kit sends it again.
            bytes += kind == colours::ansi ? ansi_clear
                                           : "\x0c" + code(door_colour::light_magenta);
            bytes += code(door_colour::light_blue) + "\n\r" + heading;
        }
        bytes += code(door_colour::light_green) + printf_made("\n\r%11s", "07/04/1992") +
                 code(door_colour::light_cyan) +
                 printf_made("       %-13s", log.names[i].c_str()) +
                 code(door_colour::light_red) +
                 std::string(21 - std::max<size_t>(13, log.names[i].size()), ' ') + log.users[i];
    }
    return bytes + code(door_colour::light_blue) + "\n\r\n\r Total matches found: " +
           code(door_colour::yellow) + std::to_string(log.users.size()) +
           code(door_colour::light_magenta) + "\n\r\n\r Press any key to continue...";
}

} // namespace

TEST(log_search, coloured_rows_are_each_parts_codes_then_its_bytes_on_the_line_and_the_screen)
{
    for (const colours kind : {colours::ansi, colours::avatar}) {
        for (const int rows : {1, 15, 16, 31, 46}) {
            SCOPED_TRACE(testing::Message()
                         << rows << " rows, " << (kind == colours::ansi ? "ANSI" : "AVATAR"));
            const listing_log log = listing_of(rows);
            scenario scene = door_session_on(coloured_board(log, kind));
            answer_pages(scene, rows);
            const scenario_result r = run_scenario(scene);
            EXPECT_EQ(r.exit_code, 0);
            const size_t listed = r.line_output.find("\n\r Earliest");
            ASSERT_NE(listed, std::string::npos);
            // The comparison runs to the end of the output, so a code sent twice or left out
            // anywhere in the listing makes it fail.
            EXPECT_EQ(r.line_output.substr(listed), coloured_listing(log, kind));

            // The sysop's last page (its rows as far as the window keeps them): each row's
            // parts in their colours, the total in its own.
            ASSERT_EQ(sim().snapshots.size(), 1u);
            const screen_model& screen = sim().snapshots[0];
            // Gives the row where a text begins at the left edge, counted from 1, so that 0 can
            // mean it is not on the screen.
            const auto screen_row_of = [&screen](const std::string& shown) {
                for (int at = 1; at <= 25; ++at) {
                    char text[screen_columns + 1];
                    screen_row_text(screen, at, 1, static_cast<int>(shown.size()), text);
                    if (std::string(text) == shown)
                        return at;
                }
                return 0;
            };
            int rows_seen = 0;
            // The index of the first row on the last page, by whole division: 16 rows give 15 / 15
            // * 15 = 15, 46 give 45, and 15 give 0.
            const size_t first = static_cast<size_t>((rows - 1) / 15 * 15);
            for (size_t i = first; i < log.users.size(); ++i) {
                const std::string name = printf_made("       %-13s", log.names[i].c_str());
                const std::string shown =
                    printf_made("%11s", "07/04/1992") + name +
                    std::string(21 - std::max<size_t>(13, log.names[i].size()), ' ') +
                    log.users[i];
                const int at = screen_row_of(shown);
                if (at == 0)
                    continue; // scrolled away
                ++rows_seen;
                for (size_t column = 0; column < shown.size(); ++column) {
                    const int attribute = column < 11 ? 10 : column < 11 + name.size() ? 11 : 12;
                    EXPECT_EQ(screen.cells[static_cast<size_t>(at - 1)][column].attribute,
                              attribute)
                        << "screen row " << at << ", column " << column + 1;
                }
            }
            // On a full last page some rows may have scrolled away, so ten are enough; a shorter
            // page must be there whole. For 31 rows that is one row.
            EXPECT_GE(rows_seen, std::min(rows - static_cast<int>(first), 10));
            const int total_row = screen_row_of(" Total matches found: ");
            ASSERT_NE(total_row, 0);
            EXPECT_EQ(screen.cells[static_cast<size_t>(total_row - 1)][1].attribute,
                      door_colour::light_blue);
            // The label is 22 columns wide, so its first letter is in column 1 and the number
            // starts in column 22, both counted from 0.
            EXPECT_EQ(screen.cells[static_cast<size_t>(total_row - 1)][22].attribute,
                      door_colour::yellow);
        }
    }
}

TEST(log_search, a_carrier_lost_within_a_coloured_row_ends_the_door_after_that_row)
{
    // The carrier drops within the fourth row of the first page, whose rows are found as they
    // are sent, and within the second row of the second page, whose rows were found at the
    // prompt: the row goes out whole, is counted, and is the last.
    const listing_log log = listing_of(40);
    for (const colours kind : {colours::ansi, colours::avatar}) {
        const std::string listing = coloured_listing(log, kind);
        // Goes from name to name in the order of the rows, and so lands on the name in row `i`,
        // counted from 0.
        const auto row_at = [&](size_t i) {
            size_t at = 0;
            for (size_t n = 0; n <= i; ++n)
                at = listing.find(log.names[n], at + 1);
            return at;
        };
        for (const size_t in_row : {size_t{3}, size_t{16}}) {
            SCOPED_TRACE(testing::Message() << "drops in row " << in_row + 1 << ", "
                                            << (kind == colours::ansi ? "ANSI" : "AVATAR"));
            scenario scene = door_session_on(coloured_board(log, kind));
            scene.before = [before = scene.before] {
                before();
                // The sysop log reports pages and matches, so the page count must start at zero
                // here as well.
                pages_shown = 0;
                sim().environment["DOOR_LOG"] = "NODES.LOG";
            };
            // Where the listing begins on the line is known only once it ran: a first run
            // finds it.
            answer_pages(scene, 40);
            const scenario_result whole = run_scenario(scene);
            const size_t listed = whole.line_output.find("\n\r Earliest");
            ASSERT_NE(listed, std::string::npos);
            // The carrier goes after the four letters GAME of the row's name have been sent, in
            // the middle of the row. `before` is wrapped a second time, so the settings of the
            // first run hold in this one too.
            scene.before = [before = scene.before, drop = listed + row_at(in_row) + 4] {
                before();
                sim().carrier_after_transmits = static_cast<long>(drop);
            };
            const scenario_result r = run_scenario(scene);
            EXPECT_EQ(r.exit_code, door_exit::carrier_lost);
            const std::string sent = r.line_output.substr(listed);
            // The end of the dropped row is where the next one would begin: the last LF CR before
            // the next name, less the light green code that is sent ahead of it. No byte of that
            // code may go out.
            const size_t end = listing.rfind("\n\r", row_at(in_row + 1)) -
                               colour_code(kind, door_colour::light_green).size();
            EXPECT_EQ(sent, listing.substr(0, end));
            const std::string& sysop_log = r.files.at("NODES.LOG").data;
            // The row that was cut into is counted: a drop in the fourth row reports 4 matches
            // shown.
            EXPECT_NE(sysop_log.find("matches shown " + std::to_string(in_row + 1) + ","),
                      std::string::npos)
                << sysop_log;
        }
    }
}

TEST(log_search, a_page_made_ready_reaches_neither_screen_nor_the_sysop_log_before_the_answer)
{
    const listing_log log = listing_of(40);
    // One way to leave the first page prompt. `events` are added after the snapshot at tick 54;
    // with none, and one minute left, the caller sits at the prompt until his time is up.
    struct ending {
        const char* name;
        std::vector<door_sim::event> events; // at the first page prompt
        int exit_code;
        std::string after_prompt; // what the caller gets then
        int minutes = 45;
    };
    // Q has the same exit code as a lost carrier, so the code alone cannot tell the two apart.
    const ending endings[] = {
        {"Q", {caller_sends(72, "Q")}, door_exit::carrier_lost, ""},
        {"the carrier drops", {carrier_drops(72)}, door_exit::carrier_lost, ""},
        {"a hang-up signal", {end_signalled(72)}, door_exit::carrier_lost, ""},
        {"Alt-H", {sysop_presses(72, door_key::alt_h)}, door_exit::hang_up, ""},
        {"Alt-D", {sysop_presses(72, door_key::alt_d)}, door_exit::drop_to_bbs, ""},
        {"the time runs out",
         {},
         door_exit::time_up,
         "Warning, only 0 minute(s) remaining today...\n\r\n\r"
         "Sorry, you have used up your time for today...\n\r\n\r",
         1},
    };
    // The listing up to and including its first prompt, which is as much as a caller who never
    // asks for page two may have seen.
    const std::string page_one = plain_listing(log).substr(
        0, plain_listing(log).find("continue...") + std::strlen("continue..."));
    for (const size_t view : {size_t{256}, dos_view_size}) {
        for (const ending& e : endings) {
            uint64_t read_on_disk = 0;
            // The run without waiting reads comes first, because its count of bytes is what the
            // other is measured against.
            for (const bool waits : {false, true}) {
                SCOPED_TRACE(testing::Message() << e.name << ", windows of " << view << " bytes"
                                                << (waits ? ", a log whose reads may wait" : ""));
                board_files board;
                board.download = log.lines;
                board.ignore = {"D:\\FILES\\SYSOP\\"};
                board.dorinfo = plain_dorinfo(e.minutes);
                scenario scene = door_session_on(board.files());
                scene.before = [before = scene.before, view, waits] {
                    before();
                    pages_shown = 0;
                    sim().faults.view_size = view;
                    sim().faults.reads_wait = waits;
                    sim().environment["DOOR_LOG"] = "NODES.LOG";
                };
                scene.events = {
                    caller_sends(18, "D"), caller_sends(36, "game\r"), screen_snapshot(54)};
                scene.events.insert(scene.events.end(), e.events.begin(), e.events.end());
                const scenario_result r = run_scenario(scene);
                EXPECT_EQ(r.exit_code, e.exit_code);

                const size_t listed = r.line_output.find("\x0c\n\r Earliest");
                ASSERT_NE(listed, std::string::npos);
                // Comparing up to the end proves that no row of the second page went out, even in
                // part, whichever way the door ended.
                EXPECT_EQ(r.line_output.substr(listed), page_one + e.after_prompt);

                // The sysop saw page one and its prompt, and no row of the next.
                ASSERT_EQ(sim().snapshots.size(), 1u);
                const std::string shown = screen_text(sim().snapshots[0]);
                // Row fifteen, at index 14, is the last of the first page. From index 15 on, no
                // name may be on the screen.
                EXPECT_NE(shown.find(log.users[14]), std::string::npos) << shown;
                EXPECT_NE(shown.find("to Quit, any other key to continue..."), std::string::npos);
                for (size_t i = 15; i < log.users.size(); ++i)
                    EXPECT_EQ(shown.find(log.names[i]), std::string::npos) << log.names[i];
                EXPECT_EQ(screen_text(r.screen).find(log.names[15]), std::string::npos);

                const std::string& sysop_log = r.files.at("NODES.LOG").data;
                // Rows found ahead but not yet shown must stay out of the counts, which therefore
                // stop at 15 matches and one page.
                EXPECT_NE(sysop_log.find("text \"GAME\", matches shown 15, pages 1\n"),
                          std::string::npos)
                    << sysop_log;
                // At the prompt the door read at most one window past the one the sixteenth row
                // was found in, and none where a read could wait.
                const uint64_t read = sim().bytes_read["DOWNLOAD.LOG"];
                // The sixteenth row has to be found before the prompt can be shown, since fifteen
                // rows alone bring none. Reading may thus reach the end of the window that holds
                // it, and one window more where reads do not wait.
                EXPECT_LE(read, log.row_at[15] + (waits ? 1 : 2) * view);
                if (!waits) {
                    read_on_disk = read;
                } else if (view < log.row_at.back()) {
                    EXPECT_GT(read_on_disk, read); // it did read ahead on disk
                }
            }
        }
    }
}

TEST(log_search, a_utf8_caller_sees_a_rows_letters_and_graphics_in_their_columns)
{
    // A single entry whose name holds a letter above 7Fh and whose user begins with line graphics,
    // so that both kinds go through the change to UTF-8.
    board_files board;
    board.download = {"03/04/1992 D:\\FILES\\CAF\x90.ZIP - \xda\xc4\xc4 SOME CALLER"};
    scenario scene = door_session_on(board.files());
    scene.before = [] {
        door_kit_reset();
        total_matches = 0;
        page_lines = 0;
        sim().environment["DOOR_CHARSET"] = "utf-8";
    };
    scene.events = {caller_sends(18, "D"),
                    caller_sends(36, "caf\r"),
                    screen_snapshot(50),
                    caller_sends(54, " ")};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 0);

    // The caller's screen as it stood at the snapshot: the total and its prompt came after.
    caller_terminal terminal(caller_terminal::mode::ansi, 25, 80, true);
    terminal.feed(r.line_output.substr(0, r.line_output.find("\n\r\n\r Total matches")));
    const screen_model& local = sim().snapshots.at(0);
    const int row = 6; // the first row of the listing, from 0
    // The name has eight characters and is followed by 13 blanks, 5 to fill its column and 8
    // before the user. In UTF-8 the accented letter takes two bytes and each line piece three, yet
    // each may take up only one column.
    const std::u32string expected =
        U" 03/04/1992       CAF\u00C9.ZIP             \u250C\u2500\u2500 SOME CALLER";
    for (size_t column = 0; column < expected.size(); ++column) {
        SCOPED_TRACE(testing::Message() << "column " << column + 1);
        EXPECT_EQ(terminal.glyph(row, static_cast<int>(column)), expected[column]);
        // The sysop's screen keeps the CP437 byte, which is turned into Unicode for the
        // comparison, so both screens are held to the same character and colour.
        EXPECT_EQ(cp437_to_unicode(local.cells[row][column].character), expected[column]);
        EXPECT_EQ(terminal.attribute(row, static_cast<int>(column)),
                  local.cells[row][column].attribute);
    }
}

TEST(log_search, a_line_shorter_than_the_date_shows_only_its_own_bytes)
{
    // The earlier, longer line left its bytes past the short one's end in the buffer.
    board_files board;
    board.download = {"03/04/1992 D:\\F\\FIRST.ZIP - NOBODY", "X\\A-BOB"};
    // The short line has no " - ", so it is cut at its "-" and loses the B after it. The user is
    // OB, which is why the search is for "ob" and not for "bob".
    const scenario_result r = run_door(board, {"D", "ob\r", " "});
    // Seven characters set right in 11 columns give four blanks. Bytes of the earlier line would
    // show up between BOB and the next colour code.
    EXPECT_TRUE(has(r.line_output, std::string("\x1b[32m\n\r    X\\A-BOB") + esc_36))
        << r.line_output;
}

TEST(log_search, empty_logs_short_configs_and_ignore_lists)
{
    board_files board;
    board.download.clear();
    scenario_result r = run_door(board, {"D", "x\r", " "});
    EXPECT_EQ(r.exit_code, 0);
    // An empty log has no earliest entry: the blank before the date is sent, then the line end.
    EXPECT_TRUE(has(r.line_output, "Earliest entry in log file: \x1b[35m \n\r"));
    EXPECT_TRUE(has(r.line_output, "Total matches found: \x1b[33m0"));

    // One configuration line: the upload log has no path and cannot be opened.
    board = board_files{};
    board.config = crlf({"DOWNLOAD.LOG"});
    r = run_door(board, {"U", "faq\r"});
    EXPECT_TRUE(has(r.line_output, "Error opening !UPOAD.LOG"));
    // The missing second line does not matter to a search of the download log.
    EXPECT_EQ(users_shown(run_door(board, {"D", "chess\r", " "}).line_output).size(), 2u);

    // A path longer than 33 characters is read whole.
    board = board_files{};
    // The path is 69 characters long; cut anywhere, it would name no file on this board.
    const std::string long_name = "LOGS\\" + std::string(60, 'L') + ".LOG";
    board.config = crlf({long_name, "UPLOAD.LOG"});
    std::map<std::string, std::string> files = board.files();
    files[long_name] = crlf({"09/09/1999 D:\\F\\LONG.ZIP - LEN"});
    scenario scene = door_session_on(files);
    scene.events = {caller_sends(18, "D"), caller_sends(36, "long\r"), caller_sends(54, " ")};
    EXPECT_EQ(users_shown(run_scenario(scene).line_output), std::vector<std::string>{"LEN"});

    // Empty ignore lines make no entry; entries past 50 are not used; a long one is cut to 49.
    board = board_files{};
    board.download = {"01/01/1993 D:\\FILES\\AREA51\\CHESS.ZIP - ANNE",
                      "01/02/1993 D:\\FILES\\GAMES\\CHESS.ZIP - BOB",
                      "01/03/1993 D:\\" + std::string(49, 'Q') + "Z\\CHESS.ZIP - CY"};
    // The two empty entries must not count. An empty text is found in any path, so taking one up
    // would hide all the rows.
    board.ignore = {""};
    for (int i = 1; i <= 50; ++i)
        board.ignore.push_back("AREA" + std::to_string(i + 100));
    // After the empty first entry and the fifty that follow, this is the fifty-first that counts.
    // It is not used, so ANNE's file in AREA51 is shown.
    board.ignore.push_back("AREA51");
    board.ignore.push_back("");
    // This replaces the first of the fifty. Cut to 49 characters it is all Q's and is found in
    // CY's path; uncut it would not be, and CY would appear in the list.
    board.ignore[1] = std::string(49, 'Q') + "NOT THIS";
    r = run_door(board, {"D", "chess\r", " "});
    EXPECT_EQ(users_shown(r.line_output), (std::vector<std::string>{"ANNE", "BOB"}));
}

TEST(log_search, a_long_search_hears_a_lost_carrier_and_the_sysops_keys_within_a_mebibyte)
{
    // Sixteen mebibytes without a match; the caller or the sysop acts once two are read.
    constexpr uint64_t mebibyte = 1024 * 1024;
    std::string log;
    // The text CHESS occurs nowhere in these lines, so there is no row and no prompt at which the
    // door would otherwise stop to look at the line and the keys.
    while (log.size() < 16 * mebibyte)
        log += "01/01/1993 D:\\FILES\\GAMES\\PACMAN.ZIP - SOME CALLER\r\n";
    const struct {
        const char* name;
        std::function<void()> act;
        int exit_code;
    } cases[] = {
        {"the carrier drops", [] { sim().carrier = false; }, door_exit::carrier_lost},
        {"Alt-H", [] { sim().keys.push_back(door_key::alt_h); }, door_exit::hang_up},
        {"Alt-D", [] { sim().keys.push_back(door_key::alt_d); }, door_exit::drop_to_bbs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> files = board_files{}.files();
        files["DOWNLOAD.LOG"] = log;
        scenario scene = door_session_on(files);
        scene.events = {caller_sends(18, "D"), caller_sends(36, "chess\r")};
        const std::function<void()> act = c.act;
        scene.before = [before = scene.before, act] {
            before();
            // The hook looks at the count on each read of the log and acts once, when two
            // mebibytes have been read. `acted` lives in the lambda itself, hence `mutable`.
            sim().on_read = [act, acted = false](const std::string& name) mutable {
                if (!acted && name == "DOWNLOAD.LOG" && sim().bytes_read[name] >= 2 * mebibyte) {
                    acted = true;
                    act();
                }
            };
        };
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        // The poll comes at most a mebibyte later, with one more block read before it.
        EXPECT_LE(sim().bytes_read["DOWNLOAD.LOG"], 3 * mebibyte + mebibyte / 4);
    }
}

TEST(log_search, the_total_counts_past_32767)
{
    scenario scene = door_session_on(board_files{}.files());
    scene.events = {caller_sends(18, "D"), caller_sends(36, "chess\r"), caller_sends(54, " ")};
    scene.before = [] {
        door_kit_reset();
        // The count starts just below the limit of a signed 16-bit number, and the board's two
        // matches take it to 32769. A 16-bit count would have turned negative.
        total_matches = 32767;
        page_lines = 0;
    };
    const scenario_result r = run_scenario(scene);
    EXPECT_TRUE(has(r.line_output, "Total matches found: \x1b[33m32769"));
}

TEST(log_search, the_sample_board_runs)
{
    std::map<std::string, std::string> files;
    for (const char* name :
         {"DORINFO1.DEF", "vok_door.cfg", "ignore.cfg", "DOWNLOAD.LOG", "UPLOAD.LOG"}) {
        // Read as binary, so that line ends and any Ctrl-Z in the sample files reach the simulated
        // disk unchanged.
        std::ifstream in(std::string(EXAMPLES_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::stringstream data;
        data << in.rdbuf();
        files[name] = data.str();
    }
    const struct {
        const char* typed; // the log, the text and Enter
        int matches;
        std::vector<std::string> rows;
    } cases[] = {
        // John Smith's six downloads, two of them in the ignored sysop area, which are his own.
        {"dsmith\r", 6, {" 01/05/1993       MAXCFG.ZIP           JOHN SMITH"}},
        // A name with a hyphen is found and shown whole.
        {"dmary\r",
         3,
         {" 01/03/1993       CHESS.ZIP            MARY-ANN O'NEIL",
          " 01/31/1993       CIV.ZIP              MARY-ANN O'NEIL"}},
        // A file name past 13 characters is shown whole, the user still in column 40.
        {"uchess\r", 3, {" 12/31/1992       CHESSMASTER.ZIP      BOB DYLAN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The sysop types at the local keyboard, and a key at the end.
        scenario scene = door_session_on(files);
        uint32_t tick = 18;
        // The keys are five ticks apart. The longest of these texts has seven, so Enter falls at
        // tick 53 at the latest, well before the snapshot at 100 and the closing key at 101.
        for (char typed : std::string(c.typed))
            scene.events.push_back(sysop_presses(tick += 5, door_key::of(typed)));
        scene.events.push_back(screen_snapshot(100));
        scene.events.push_back(sysop_presses(101, door_key::space));
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(r.line_calls.empty()); // a local session
        // The door's own count is read after the run, and must agree with the total it wrote on
        // the screen.
        EXPECT_EQ(total_matches, c.matches);
        ASSERT_EQ(sim().snapshots.size(), 1u);
        std::string screen;
        for (int row = 1; row <= 23; ++row) {
            char text[81];
            screen_row_text(sim().snapshots[0], row, 1, 80, text);
            screen += std::string(text) + "\n";
        }
        for (const std::string& row : c.rows)
            EXPECT_TRUE(has(screen, row)) << screen;
        EXPECT_TRUE(has(screen, "Total matches found: " + std::to_string(c.matches))) << screen;
    }
}
