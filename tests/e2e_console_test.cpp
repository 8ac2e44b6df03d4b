// The built door with the sysop's console on a real terminal: a tmux pane of the test's
// own tmux server, read back with capture-pane and typed at with send-keys.
#include <gtest/gtest.h>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

// Texts put into an 80-column row at 1-based columns, trailing blanks dropped as the pane
// shows them.
std::string row_of(std::initializer_list<std::pair<int, std::string>> texts)
{
    std::string row(80, ' ');
    for (const auto& [column, text] : texts)
        row.replace(static_cast<size_t>(column - 1), text.size(), text);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

std::string status_row_24(const std::string& name_line)
{
    return row_of({{70, "[Line: 1]"}, {1, name_line}});
}

std::string status_row_25(int minutes)
{
    return row_of({{1, "Security:"},
                   {18, "Time:"},
                   {70, "[F9]=Help"},
                   {11, "100"},
                   {24, std::to_string(minutes) + " mins"},
                   {40, "[ANSI]"}});
}

const std::string help_row = "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS";
const std::string title_row = " Upload/Download Log Search Door";
const std::string question_row = " Search the Upload or Download log?  (\"U\" or \"D\"):";

// One door in a tmux pane, in its own node directory.
class e2e_console : public testing::Test {
protected:
    node_dir node;
    tmux_server tmux{node.root() + "/tmux"};
    pane_door door{node};

    void TearDown() override
    {
        tmux.kill_server();
        door.kill_if_running();
        // The pane's last words (its status file) may still be on their way.
        for (int waited = 0; waited < settle_timeout_ms && fs::exists(door.pid_file());
             waited += 20) {
            std::error_code ignored;
            fs::remove_all(node.root(), ignored);
            poll(nullptr, 0, 20);
        }
    }

    // Runs vok_door in the pane with `settings` (shell words); its exit status lands in the
    // status file.
    void start(const std::string& settings,
               const std::string& arguments = "",
               int columns = 80,
               int rows = 25)
    {
        ASSERT_TRUE(
            door.start(tmux,
                       "LANG=C.UTF-8 " + settings + " " + shell_quoted(VOK_DOOR) + " " + arguments,
                       columns,
                       rows));
    }
    std::string exit_status() const { return door.exit_status(); }
    // Black on light grey, rows 24 and 25 alike: the pane names a colour only where it
    // changes, so the two rows follow the one code.
    void expect_status_in_its_colours(const std::string& name_line, int minutes) const
    {
        const std::string coloured = tmux.screen(true);
        EXPECT_NE(coloured.find("\033[30m\033[47m" + status_row_24(name_line) + "\n" +
                                status_row_25(minutes)),
                  std::string::npos)
            << coloured;
        // Nothing of the door's between its text and the status line.
        EXPECT_EQ(rows(4, 23), std::vector<std::string>(20, ""));
    }
    void shell_hotkey(bool allowed);
    void remote_session(const std::string& console);
    // The rows of the pane from `first` to `last`.
    std::vector<std::string> rows(int first, int last) const
    {
        std::vector<std::string> out;
        for (int r = first; r <= last; ++r)
            out.push_back(tmux.row(r));
        return out;
    }
};

} // namespace

TEST_F(e2e_console, a_local_session_shows_the_door_above_its_status_line_and_takes_real_hotkeys)
{
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo("COM0", "0 BAUD,N,8,1"));
    start("DOOR_CONSOLE= DOOR_SHELL=");
    ASSERT_TRUE(tmux.wait_for_screen(question_row));
    const std::string name_line = "John Smith of Leeds, Uk at 0 baud";
    EXPECT_EQ(rows(1, 4), (std::vector<std::string>{"", title_row, question_row, ""}));
    EXPECT_EQ(tmux.wait_for_row(24, status_row_24(name_line)), status_row_24(name_line));
    EXPECT_EQ(tmux.row(25), status_row_25(45));
    // The door's colours above, black on light grey below.
    EXPECT_TRUE(tmux.row(2, true).starts_with("\033[1m\033[34m" + title_row)) << tmux.row(2, true);
    EXPECT_TRUE(tmux.row(3, true).starts_with("\033[1m\033[36m" + question_row))
        << tmux.row(3, true);
    expect_status_in_its_colours(name_line, 45);

    tmux.send("F9");
    EXPECT_EQ(tmux.wait_for_row(24, help_row), help_row);
    EXPECT_EQ(tmux.row(25), status_row_25(45)); // the help page leaves row 25 alone
    tmux.send("F1");
    EXPECT_EQ(tmux.wait_for_row(24, status_row_24(name_line)), status_row_24(name_line));
    tmux.send("Down");
    EXPECT_EQ(tmux.wait_for_row(25, status_row_25(44)), status_row_25(44));
    tmux.send("Up");
    EXPECT_EQ(tmux.wait_for_row(25, status_row_25(45)), status_row_25(45));
    // None of the hotkeys reached the door as a key: it still waits for the answer.
    EXPECT_EQ(rows(1, 4), (std::vector<std::string>{"", title_row, question_row, ""}));

    tmux.send("M-h");
    EXPECT_EQ(exit_status(), "2\n");
}

TEST_F(e2e_console,
       L_asks_the_callers_name_on_the_sysops_terminal_and_runs_a_local_hour_with_no_drop_file)
{
    put_board(node, chess_downloads);
    const auto before = node.snapshot();
    start("DOOR_CONSOLE= DOOR_SHELL=", "-L");
    ASSERT_TRUE(tmux.wait_for_screen("Caller's name:"));
    tmux.send("'sue storm' Enter");
    ASSERT_TRUE(tmux.wait_for_screen(question_row));
    const std::string name_line = "Sue Storm of  at 0 baud";
    EXPECT_EQ(tmux.wait_for_row(24, status_row_24(name_line)), status_row_24(name_line));
    EXPECT_EQ(tmux.row(25),
              row_of({{1, "Security:"},
                      {18, "Time:"},
                      {70, "[F9]=Help"},
                      {11, "255"},
                      {24, "60 mins"},
                      {40, "[ANSI]"}}));
    // The door's colours: the session takes ANSI.
    EXPECT_TRUE(tmux.row(2, true).starts_with("\033[1m\033[34m" + title_row)) << tmux.row(2, true);
    tmux.send("d");
    ASSERT_TRUE(tmux.wait_for_screen("Enter the text to search for"));
    tmux.send("chess Enter");
    ASSERT_TRUE(tmux.wait_for_screen("Press any key to continue..."));
    EXPECT_TRUE(tmux.wait_for_screen("Total matches found: 2"));
    tmux.send("Enter");
    EXPECT_EQ(exit_status(), "0\n");
    EXPECT_EQ(node.snapshot(), before); // no drop file read, none written
}

// Alt-J at the first question; with the shell allowed, the sysop leaves a mark in it.
void e2e_console::shell_hotkey(bool allowed)
{
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo("COM0", "0 BAUD,N,8,1"));
    const std::string ran = node.root() + "/ran";
    start(std::string(allowed ? "DOOR_SHELL=1" : "DOOR_SHELL=") + " COMSPEC=/bin/sh PS1='shell> '");
    ASSERT_TRUE(tmux.wait_for_screen(question_row));
    ASSERT_TRUE(tmux.wait_for_screen("[F9]=Help"));
    const std::vector<std::string> status_rows = rows(24, 25);
    tmux.send("M-j");
    if (allowed) {
        ASSERT_TRUE(tmux.wait_for_screen("shell>"));
        EXPECT_EQ(tmux.screen().find(title_row), std::string::npos); // the shell has the terminal
        EXPECT_NE(tmux.screen().find(
                      "DoorKit: a shell for the sysop; type exit to come back to the door."),
                  std::string::npos)
            << tmux.screen();
        tmux.send(shell_quoted("echo shell ran > " + shell_quoted(ran) + "; exit") + " Enter");
    }
    // Without the setting a shell that ran would wait at its prompt, and this never came.
    ASSERT_TRUE(tmux.wait_for_screen("...Thanks for waiting"));
    EXPECT_EQ(slurp(ran), allowed ? "shell ran\n" : "");
    // The door's window and its status line as they were, the two texts in the window.
    EXPECT_EQ(rows(1, 8),
              (std::vector<std::string>{"",
                                        title_row,
                                        question_row,
                                        "Please wait a moment...",
                                        "",
                                        "...Thanks for waiting",
                                        "",
                                        ""}));
    EXPECT_EQ(rows(24, 25), status_rows);
    // The door goes on where it stood.
    tmux.send("d");
    ASSERT_TRUE(tmux.wait_for_screen("Enter the text to search for"));
    EXPECT_EQ(tmux.row(8), "d");
    tmux.send("M-h");
    EXPECT_EQ(exit_status(), "2\n");
}

TEST_F(e2e_console, an_allowed_shell_runs_on_the_console_and_the_door_comes_back_as_it_was)
{
    shell_hotkey(true);
}

TEST_F(e2e_console, without_door_shell_the_shell_hotkey_runs_nothing) { shell_hotkey(false); }

// A remote session with the console on the pane's terminal, named by `console`.
void e2e_console::remote_session(const std::string& console)
{
    put_board(node, chess_downloads);
    node.put("CHAIN.TXT", crlf(chain_txt_lines()));
    auto expected = node.snapshot();
    expected["CHAIN.TXT"].bytes = chain_txt_written("JOHN SMITH", 43);
    pty_pair line;
    start("DOOR_COM2=" + shell_quoted(line.slave) + " DOOR_CONSOLE=" + console);
    std::string caller;
    ASSERT_TRUE(read_until(line.master, "(\"U\" or \"D\"): ", caller));
    ASSERT_TRUE(tmux.wait_for_screen(question_row));
    const std::string name_line = "John Smith of  at 2400 baud"; // CHAIN.TXT has no town
    EXPECT_EQ(rows(1, 3), (std::vector<std::string>{"", title_row, question_row}));
    EXPECT_EQ(tmux.wait_for_row(24, status_row_24(name_line)), status_row_24(name_line));
    EXPECT_EQ(tmux.row(25), status_row_25(45));
    expect_status_in_its_colours(name_line, 45);
    EXPECT_TRUE(tmux.row(2, true).starts_with("\033[1m\033[34m" + title_row)) << tmux.row(2, true);
    // Down twice takes two minutes off; the drop file written back shows it.
    tmux.send("Down");
    EXPECT_EQ(tmux.wait_for_row(25, status_row_25(44)), status_row_25(44));
    tmux.send("Down");
    EXPECT_EQ(tmux.wait_for_row(25, status_row_25(43)), status_row_25(43));
    tmux.send("F9");
    EXPECT_EQ(tmux.wait_for_row(24, help_row), help_row);
    tmux.send("F1");
    EXPECT_EQ(tmux.wait_for_row(24, status_row_24(name_line)), status_row_24(name_line));
    tmux.send("M-h");
    EXPECT_TRUE(read_until_closed(line.master, caller));
    EXPECT_EQ(exit_status(), "2\n");
    // The caller saw the door's text and nothing of the sysop's.
    EXPECT_EQ(caller, first_question());
    EXPECT_EQ(node.snapshot(), expected);
}

TEST_F(e2e_console, a_remote_session_draws_on_the_terminal_door_console_names)
{
    remote_session("$(tty)");
}

TEST_F(e2e_console, door_console_may_name_the_controlling_terminal) { remote_session("/dev/tty"); }

TEST_F(e2e_console, door32_sys_with_comm_type_0_is_a_local_session_with_no_setting)
{
    put_board(node, chess_downloads);
    node.put("door32.sys",
             crlf({"0",
                   "0",
                   "0",
                   "Mystic 1.12 A48",
                   "17",
                   "JOHN SMITH",
                   "JOHNNY",
                   "100",
                   "45",
                   "1",
                   "1"}));
    const auto before = node.snapshot();
    start("");
    ASSERT_TRUE(tmux.wait_for_screen(question_row));
    EXPECT_EQ(tmux.wait_for_row(24, status_row_24("John Smith of  at 0 baud")),
              status_row_24("John Smith of  at 0 baud"));
    // The sysop's keys are the caller's in a local session.
    tmux.send("d");
    ASSERT_TRUE(tmux.wait_for_screen("in the log file:"));
    tmux.send("chess Enter");
    ASSERT_TRUE(tmux.wait_for_screen("Press any key to continue..."));
    const std::string screen = tmux.screen();
    EXPECT_NE(screen.find(" 03/04/1992       CHESS.ZIP            SOME CALLER\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" 03/06/1992       CHESSNET.ZIP         JEAN-LUC PICARD\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" Total matches found: 2\n"), std::string::npos) << screen;
    tmux.send("Space");
    EXPECT_EQ(exit_status(), "0\n");
    EXPECT_EQ(node.snapshot(), before);
}

namespace {

// The console lines of a sysop log, dates taken off.
std::vector<std::string> console_notes(const std::string& log)
{
    std::vector<std::string> notes;
    std::istringstream in(slurp(log));
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(" sysop's terminal: "); at != std::string::npos)
            notes.push_back(line.substr(at + 1));
    return notes;
}

} // namespace

TEST_F(e2e_console, on_80_by_24_both_status_rows_stay_and_a_resize_redraws_at_once)
{
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo("COM0", "0 BAUD,N,8,1"));
    start("DOOR_CONSOLE= DOOR_SHELL=", "", 80, 24);
    const std::string name_line = "John Smith of Leeds, Uk at 0 baud";
    // Row 1 of the door's window, blank here, is the one given up.
    ASSERT_TRUE(tmux.wait_for_screen(question_row));
    EXPECT_EQ(tmux.wait_for_row(23, status_row_24(name_line)), status_row_24(name_line));
    EXPECT_EQ(tmux.row(24), status_row_25(45));
    EXPECT_EQ(rows(1, 2), (std::vector<std::string>{title_row, question_row}));

    ASSERT_TRUE(tmux.resize(100, 30));
    EXPECT_EQ(tmux.wait_for_row(24, status_row_24(name_line)), status_row_24(name_line));
    EXPECT_EQ(tmux.row(25), status_row_25(45));
    EXPECT_EQ(rows(1, 3), (std::vector<std::string>{"", title_row, question_row}));
    EXPECT_EQ(rows(26, 30), std::vector<std::string>(5, ""));

    // Narrower than the screen: one line says so, and the screen comes back when it fits.
    ASSERT_TRUE(tmux.resize(60, 30));
    const std::string narrow = "The console needs 80 columns; this terminal has 60.";
    EXPECT_EQ(tmux.wait_for_row(1, narrow), narrow);
    EXPECT_EQ(rows(2, 30), std::vector<std::string>(29, ""));
    ASSERT_TRUE(tmux.resize(80, 25));
    EXPECT_EQ(tmux.wait_for_row(25, status_row_25(45)), status_row_25(45));
    EXPECT_EQ(rows(1, 3), (std::vector<std::string>{"", title_row, question_row}));

    // Time changes show on the help page at once.
    tmux.send("F9");
    EXPECT_EQ(tmux.wait_for_row(24, help_row), help_row);
    tmux.send("Up");
    EXPECT_EQ(tmux.wait_for_row(25, status_row_25(46)), status_row_25(46));
    tmux.send("M-h");
    EXPECT_EQ(exit_status(), "2\n");
}

TEST_F(e2e_console, a_terminal_type_with_no_terminfo_entry_is_drawn_as_xterm_and_the_log_says_so)
{
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo("COM0", "0 BAUD,N,8,1"));
    const std::string log = node.root() + "/sysop.log";
    start("DOOR_CONSOLE= DOOR_SHELL= TERM=xterm-kitty DOOR_LOG=" + shell_quoted(log));
    const std::string name_line = "John Smith of Leeds, Uk at 0 baud";
    ASSERT_TRUE(tmux.wait_for_screen(question_row)) << tmux.screen();
    EXPECT_EQ(tmux.wait_for_row(24, status_row_24(name_line)), status_row_24(name_line));
    EXPECT_EQ(tmux.row(25), status_row_25(45));
    // Black on light grey; xterm's description may name the blanks' foreground otherwise.
    EXPECT_NE(tmux.row(24, true).find("\033[30m\033[47m" + name_line), std::string::npos)
        << tmux.row(24, true);
    EXPECT_NE(tmux.row(2, true).find("\033[1m\033[34m"), std::string::npos) << tmux.row(2, true);
    tmux.send("M-h");
    EXPECT_EQ(exit_status(), "2\n");
    EXPECT_EQ(console_notes(log),
              std::vector<std::string>{
                  "sysop's terminal: no terminfo entry for TERM=xterm-kitty here: drawn as "
                  "xterm-256color"});
}

TEST_F(e2e_console, a_terminal_that_cannot_move_the_cursor_has_no_console_and_the_log_says_why)
{
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo("COM0", "0 BAUD,N,8,1"));
    const std::string log = node.root() + "/sysop.log";
    start("DOOR_CONSOLE= DOOR_SHELL= TERM=dumb DOOR_LOG=" + shell_quoted(log));
    std::vector<std::string> notes;
    for (int waited = 0; waited < settle_timeout_ms && notes.empty(); waited += 20) {
        notes = console_notes(log);
        poll(nullptr, 0, 20);
    }
    EXPECT_EQ(
        notes,
        std::vector<std::string>{"sysop's terminal: no console: TERM=dumb cannot move the cursor"});
    // Nothing was drawn: not the status line, not the door's text.
    EXPECT_EQ(tmux.screen().find("Security:"), std::string::npos) << tmux.screen();
    EXPECT_EQ(tmux.screen().find(title_row), std::string::npos) << tmux.screen();
}

TEST_F(e2e_console, make_demo_says_how_the_door_ended_and_the_shell_how_to_come_back)
{
    fs::copy(std::string(SOURCE_DIR) + "/examples/bbs", node.path(), fs::copy_options::recursive);
    const std::string demo = std::string(SOURCE_DIR) + "/scripts/demo";
    // The pane stays open after the demo so that its last line can be read.
    ASSERT_TRUE(tmux.start("env LANG=C.UTF-8 COMSPEC=/bin/sh PS1='shell> ' " + shell_quoted(demo) +
                           " " + shell_quoted(node.path()) + " " + shell_quoted(VOK_DOOR) +
                           "; sleep 600"));
    ASSERT_TRUE(tmux.wait_for_screen(question_row));
    tmux.send("M-j");
    ASSERT_TRUE(tmux.wait_for_screen("shell>")) << tmux.screen();
    EXPECT_NE(
        tmux.screen().find("DoorKit: a shell for the sysop; type exit to come back to the door."),
        std::string::npos)
        << tmux.screen();
    tmux.send("exit Enter");
    ASSERT_TRUE(tmux.wait_for_screen("...Thanks for waiting"));
    tmux.send("M-h");
    const std::string ended =
        "vok_door ended with exit code 2 (the sysop hung up or locked the caller out)";
    EXPECT_TRUE(tmux.wait_for_screen(ended)) << tmux.screen();
}
