// The built door with today's callers: a terminal that sends DEL for Backspace, a host that
// hands the caller's CR LF through on standard input, a real telnet client connected
// straight to the door, and an xterm-style screen to clear.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

// The door with its standard input and output on `line`, as a host with stdio doors runs
// it; standard error goes to a file beside the node.
door_process start_stdio_door(const node_dir& node, std::vector<std::string> env, int line)
{
    door_process door;
    door.out_path = node.root() + "/stdout";
    door.err_path = node.root() + "/stderr";
    const int err = open(door.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    spawn_options o;
    o.program = VOK_DOOR;
    o.clean_door_env = true;
    o.env = std::move(env);
    o.env.push_back("COMSPEC");
    o.directory = node.path();
    o.in = o.out = line;
    o.err = err;
    door.pid = spawn(o);
    close(err);
    return door;
}

// The first page of the sixteen games, waiting at its prompt.
std::string first_page_of_games()
{
    std::string page = title_and_questions("D", "game") + listing_head("05/01/1992");
    for (int i = 1; i <= 15; ++i)
        page += game_row(i);
    return page + page_prompt;
}

// Where a program is on PATH, or "" when it is not there.
std::string on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

} // namespace

TEST(e2e_callers, del_on_a_pty_rubs_out_as_backspace_does_and_the_search_finds_what_chess_finds)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo());
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
    // Typed a key at a time, each once the door has echoed the one before.
    const std::vector<typed> answers = {
        {"(\"U\" or \"D\"): ", "D"},
        {"in the log file: ", "chesx"},
        {"chesx", "\x7f"},
        {"\b \b", "s\r"},
        {"continue...", " "},
    };
    const std::string got = play_caller(pty.master, answers);
    EXPECT_EQ(door.wait(), 0);
    // The 7Fh is echoed as 08 20 08, and the rest is the session of a caller who typed chess.
    std::string expected = chess_session_bytes();
    expected.replace(expected.find("chess\n\r"), 5, "chesx\x08\x20\x08s");
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.find('\x7f'), std::string::npos);
}

TEST(e2e_callers, a_stdio_caller_whose_enter_is_cr_lf_sees_page_one_and_its_prompt)
{
    // A host that hands the caller's bytes through: the LF after the CR may come with it or
    // in a read of its own, once the door is already listing.
    const struct {
        const char* name;
        bool lf_apart;
    } enters[] = {{"CR LF in one write", false}, {"the LF in a later write", true}};
    for (const auto& e : enters) {
        SCOPED_TRACE(e.name);
        node_dir node;
        put_board(node, sixteen_games());
        node.put("DORINFO1.DEF", dorinfo("COM1"));
        pty_pair pty;
        const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        door_process door = start_stdio_door(node, {"DOOR_COM1=stdio"}, slave);
        close(slave);
        std::string got;
        ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
        ASSERT_TRUE(put(pty.master, "D"));
        ASSERT_TRUE(read_until(pty.master, "in the log file: ", got));
        if (e.lf_apart) {
            ASSERT_TRUE(put(pty.master, "game\r"));
            ASSERT_TRUE(read_until(pty.master, "game\n\r", got));
            ASSERT_TRUE(put(pty.master, "\n"));
        } else {
            ASSERT_TRUE(put(pty.master, "game\r\n"));
        }
        ASSERT_TRUE(read_until(pty.master, "any other key to continue...", got));
        ASSERT_TRUE(put(pty.master, "q"));
        EXPECT_TRUE(read_until_closed(pty.master, got));
        EXPECT_EQ(door.wait(), 1); // the caller's Q, at the prompt that the LF did not pass
        EXPECT_EQ(got, first_page_of_games());
        EXPECT_EQ(door.err(), "");
    }
}

// inetutils telnet in a tmux pane, connected to a port the test listens on; the connection
// is handed to socat, which runs the door on its standard input and output.
class e2e_telnet_client : public testing::Test {
protected:
    node_dir node;
    tmux_server tmux{node.root() + "/tmux"};
    int listener = -1;
    pid_t socat = -1;

    void TearDown() override
    {
        tmux.kill_server();
        if (socat > 0 && kill(socat, SIGKILL) == 0)
            waitpid(socat, nullptr, 0);
        if (listener >= 0)
            close(listener);
    }

    std::string status_file() const { return node.root() + "/status"; }

    // Starts telnet in the pane and the door behind socat for its connection.
    void connect_caller()
    {
        const std::string telnet = on_path("telnet"), socat_path = on_path("socat");
        ASSERT_NE(telnet, "") << "inetutils-telnet is not installed (scripts/install-deps)";
        ASSERT_NE(socat_path, "") << "socat is not installed (scripts/install-deps)";
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        socklen_t size = sizeof address;
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        const std::string port = std::to_string(ntohs(address.sin_port));
        ASSERT_TRUE(tmux.start("env TERM=xterm " + telnet + " 127.0.0.1 " + port + "; sleep 600"));

        pollfd ready{listener, POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, settle_timeout_ms), 1) << tmux.screen();
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(connection, 0);

        // The door's exit status lands beside the node.
        const std::string script = node.root() + "/run-door";
        std::ofstream(script) << "#!/bin/sh\n"
                              << shell_quoted(VOK_DOOR) << "\necho $? > "
                              << shell_quoted(status_file()) << "\n";
        chmod(script.c_str(), 0700);
        spawn_options o;
        o.program = socat_path;
        o.args = {"FD:3", "EXEC:" + script};
        o.clean_door_env = true;
        o.env = {"DOOR_COM1=telnet:stdio", "COMSPEC"};
        o.directory = node.path();
        o.fds = {{connection, 3}};
        socat = spawn(o);
        close(connection);
    }

    // Types one key and waits until the pane's row `number` reads `text`.
    void key(const std::string& name, int number, const std::string& text)
    {
        tmux.send(name);
        EXPECT_EQ(tmux.wait_for_row(number, text), text) << tmux.screen();
    }
};

TEST_F(e2e_telnet_client, a_whole_search_works_without_any_mode_command_with_one_echo_per_key)
{
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo("COM1"));
    connect_caller();
    // As the pane shows them, without trailing blanks.
    const std::string question = " Search the Upload or Download log?  (\"U\" or \"D\"):";
    const std::string text_question = " Enter the text to search for in the log file:";
    // The screen was cleared: the title at the top, telnet's own lines gone.
    ASSERT_TRUE(tmux.wait_for_screen(question)) << tmux.screen();
    EXPECT_EQ(tmux.row(1), "");
    EXPECT_EQ(tmux.row(2), " Upload/Download Log Search Door");
    // A single D, with no Enter, is answered at once: the client sends each key as typed and
    // leaves the echo to the door.
    key("D", 3, question + " D");
    ASSERT_EQ(tmux.wait_for_row(5, text_question), text_question);
    std::string typed;
    for (const char c : std::string("chesx")) {
        typed += c;
        key(std::string(1, c), 5, text_question + " " + typed);
    }
    key("BSpace", 5, text_question + " ches");
    key("s", 5, text_question + " chess");
    tmux.send("Enter");
    ASSERT_TRUE(tmux.wait_for_screen("Press any key to continue...")) << tmux.screen();
    const std::string screen = tmux.screen();
    EXPECT_NE(screen.find(" Earliest entry in log file:  03/04/1992"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" 03/04/1992       CHESS.ZIP            SOME CALLER"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" 03/06/1992       CHESSNET.ZIP         JEAN-LUC PICARD"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" Total matches found: 2"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("telnet>"), std::string::npos) << screen;

    tmux.send("x");
    EXPECT_TRUE(tmux.wait_for_screen("Connection closed by foreign host.")) << tmux.screen();
    EXPECT_EQ(wait_exit(socat), 0);
    socat = -1;
    EXPECT_EQ(slurp(status_file()), "0\n");
}
