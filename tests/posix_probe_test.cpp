// The real platform from outside: the probe program on a line the test holds (hang-up
// signals, the program's end, where the sysop's texts go), and its console under tmux.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/spawned.h"

namespace fs = std::filesystem;

namespace {

using namespace spawned;

struct probe_options {
    std::vector<std::string> args;
    std::vector<std::string> env; // NAME=VALUE to set, or NAME alone to unset
    int in = -1, out = -1, err = -1, fd3 = -1;
};

pid_t spawn_probe(const probe_options& o)
{
    spawn_options options;
    options.program = POSIX_PROBE;
    options.args = o.args;
    options.env = o.env;
    options.in = o.in;
    options.out = o.out;
    options.err = o.err;
    if (o.fd3 >= 0)
        options.fds.emplace_back(o.fd3, 3);
    return spawned::spawn(options);
}

const std::string greeting = "ready\xff\r\n";

} // namespace

TEST(posix_probe, a_pty_line_carries_bytes_and_a_closed_far_side_ends_with_carrier_lost)
{
    pty_pair pty;
    const pid_t pid = spawn_probe({{"line", "0"}, {"DOOR_COM1=" + pty.slave}});
    EXPECT_EQ(read_some(pty.master, greeting.size()), greeting);
    put(pty.master, "ab\r");
    EXPECT_EQ(read_some(pty.master, 3), "ab\r");
    pty.close_master();
    EXPECT_EQ(wait_exit(pid), 1);
}

TEST(posix_probe, hang_up_signals_count_as_carrier_lost)
{
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        pty_pair pty;
        const pid_t pid = spawn_probe({{"line", "0"}, {"DOOR_COM1=" + pty.slave}});
        ASSERT_EQ(read_some(pty.master, greeting.size()), greeting);
        kill(pid, sig);
        EXPECT_EQ(wait_exit(pid), 1);
    }
}

TEST(posix_probe, a_telnet_socket_line_answers_commands_and_doubles_0xff)
{
    socket_pair line;
    probe_options o{{"line", "0"}, {"DOOR_COM1=telnet:fd:3"}};
    o.fd3 = line.near;
    const pid_t pid = spawn_probe(o);
    EXPECT_EQ(read_some(line.far, 21),
              "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18\xff\xfd\x1f"
              "ready\xff\xff\r\n");
    put(line.far,
        "\xff\xfb\x1f"
        "x");
    EXPECT_EQ(read_some(line.far, 1), "x"); // NAWS was asked for: no answer, only the echo
    put(line.far, "q");
    EXPECT_EQ(wait_exit(pid), 0);
}

TEST(posix_probe, a_stdio_line_ends_when_standard_input_ends)
{
    socket_pair line;
    probe_options o{{"line", "0"}, {"DOOR_COM1=stdio"}};
    o.in = o.out = line.near;
    const pid_t pid = spawn_probe(o);
    EXPECT_EQ(read_some(line.far, greeting.size()), greeting);
    shutdown(line.far, SHUT_WR);
    EXPECT_EQ(wait_exit(pid), 1);
}

TEST(posix_probe, a_stdio_tty_is_raw_for_the_session_and_set_back_at_hang_up)
{
    pty_pair pty;
    const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    probe_options o{{"line", "0"}, {"DOOR_COM1=stdio"}};
    o.in = o.out = slave;
    const pid_t pid = spawn_probe(o);
    ASSERT_EQ(read_some(pty.master, greeting.size()), greeting);
    termios settings{};
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u); // the caller's keys one by one, unechoed
    put(pty.master, "h");
    EXPECT_EQ(wait_exit(pid), 1); // hung up: no carrier
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    close(slave);
}

TEST(posix_probe, sysop_texts_go_to_standard_output_unless_it_is_the_line)
{
    const struct {
        const char* line;
        bool on_stdout;
    } cases[] = {
        {nullptr, true},
        {"DOOR_COM1=/dev/ttyS0", true},
        {"DOOR_COM1=stdio", false},
        {"DOOR_COM2=telnet:stdio", false},
        {"DOOR_COM1=fd:1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line == nullptr ? "no line" : c.line);
        int out[2], err[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        probe_options o{{"sysop"}, {"DOOR_COM1", "DOOR_COM2"}};
        if (c.line != nullptr)
            o.env.push_back(c.line);
        o.out = out[1];
        o.err = err[1];
        const pid_t pid = spawn_probe(o);
        close(out[1]);
        close(err[1]);
        const std::string on_out = read_to_end(out[0]);
        const std::string on_err = read_to_end(err[0]);
        EXPECT_EQ(wait_exit(pid), 0);
        EXPECT_EQ(on_out, c.on_stdout ? "for the sysop\n" : "");
        EXPECT_EQ(on_err, c.on_stdout ? "" : "for the sysop\n");
        close(out[0]);
        close(err[0]);
    }
}

TEST(posix_probe, a_line_that_cannot_be_opened_is_reported_to_the_sysop)
{
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    probe_options o{{"line", "0"}, {"DOOR_COM1=/dev/no-such-tty"}};
    o.out = out[1];
    const pid_t pid = spawn_probe(o);
    close(out[1]);
    EXPECT_EQ(read_to_end(out[0]), "no line\n");
    EXPECT_EQ(wait_exit(pid), 3);
    close(out[0]);
}

TEST(posix_probe, a_headless_console_reads_nothing_from_standard_input)
{
    for (const char* console : {"DOOR_CONSOLE=none", "DOOR_CONSOLE"}) {
        SCOPED_TRACE(console);
        int in[2], out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        put(in[1], "abc\033h");
        close(in[1]);
        probe_options o{{"headless"}, {console}};
        o.in = in[0];
        o.out = out[1];
        const pid_t pid = spawn_probe(o);
        close(in[0]);
        close(out[1]);
        EXPECT_EQ(read_to_end(out[0]), "abc\033h"); // every byte still there for the program
        EXPECT_EQ(wait_exit(pid), 0);
        close(out[0]);
    }
}

// --- the console under tmux ---

namespace {

// A tmux server of the test's own, with one 80 x 25 pane running the probe's console.
class tmux_console : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/posix_tmux_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        tmux_.emplace(dir_ + "/socket0");
    }
    void TearDown() override
    {
        tmux_.reset();
        // A probe whose test failed before it ended is not left behind, whichever server ran it.
        for (int number = 0; number <= servers_; ++number) {
            const std::string pid = slurp(pid_file(number));
            if (!pid.empty())
                kill_if_running(std::stoi(pid), POSIX_PROBE);
        }
        // The pane's last words (its status file) may still be on their way.
        std::error_code error;
        for (int waited = 0; waited < settle_timeout_ms; waited += 20) {
            if (fs::remove_all(dir_, error) != static_cast<std::uintmax_t>(-1) && !error)
                break;
            poll(nullptr, 0, 20);
        }
    }

    // Runs the probe's console (or another of its modes) in the pane with `settings` before
    // it (shell words).
    void start(const std::string& settings, const std::string& mode = "console")
    {
        // The inner shell becomes the probe, so the pid it writes is the probe's.
        const std::string probe = "echo $$ > " + shell_quoted(pid_file(servers_)) +
                                  " && exec env LANG=C.UTF-8 " + settings + " " +
                                  shell_quoted(POSIX_PROBE) + " " + mode + " " +
                                  shell_quoted(keys_file());
        ASSERT_TRUE(tmux_->start("sh -c " + shell_quoted(probe) + "; echo $? > " +
                                 shell_quoted(status_file())));
    }
    std::string screen(bool colours = false) { return tmux_->screen(colours); }
    std::string row(int number) { return tmux_->row(number); }
    void send(const std::string& keys) { tmux_->send(keys); }
    bool wait_for_screen(const std::string& text) { return tmux_->wait_for_screen(text); }
    void kill_server() { tmux_->kill_server(); }
    // The key words the probe has taken, one a line, once there are `count` of them.
    std::vector<std::string> wait_for_keys(size_t count)
    {
        std::vector<std::string> keys;
        for (int waited = 0; waited < settle_timeout_ms; waited += 20) {
            std::istringstream lines(slurp(keys_file()));
            keys.clear();
            for (std::string line; std::getline(lines, line);)
                keys.push_back(line);
            if (keys.size() >= count)
                break;
            poll(nullptr, 0, 20);
        }
        return keys;
    }
    std::string exit_status() { return wait_for_text(status_file()); }
    // Each server's files are its own: a pane on its way out may still write.
    std::string keys_file() const { return dir_ + "/keys" + std::to_string(servers_); }
    std::string status_file() const { return dir_ + "/status" + std::to_string(servers_); }
    std::string pid_file(int server) const { return dir_ + "/pid" + std::to_string(server); }
    // The probe the pane runs, once it has started; 0 when it did not in time.
    pid_t probe_pid()
    {
        for (int waited = 0; waited < settle_timeout_ms; waited += 20) {
            const std::string pid = slurp(pid_file(servers_));
            if (!pid.empty() && runs_program(std::stoi(pid), POSIX_PROBE))
                return std::stoi(pid);
            poll(nullptr, 0, 20);
        }
        return 0;
    }
    // A fresh server for the next case of a test: on a socket of its own, since the old
    // server may still be on its way out.
    void restart() { tmux_.emplace(dir_ + "/socket" + std::to_string(++servers_)); }

    std::string dir_;
    std::optional<tmux_server> tmux_;
    int servers_ = 0;
};

} // namespace

TEST_F(tmux_console, a_local_session_is_drawn_in_colour_and_real_keys_arrive_as_key_words)
{
    start("DOOR_CONSOLE= DOOR_SHELL= DOOR_COM1=");
    ASSERT_TRUE(wait_for_screen("READY row one"));
    ASSERT_TRUE(wait_for_screen("next")); // drawn again once the last draw is 40 ms old
    EXPECT_EQ(row(1), "READY row one");
    EXPECT_EQ(row(2), "yellow on blue \u263A\u2591\u2588");
    EXPECT_EQ(row(3), "sysop: hello"); // the sysop's text in the window, a new line per line feed
    EXPECT_EQ(row(4), "next");
    EXPECT_EQ(row(25), "STATUS");
    const std::string coloured = screen(true);
    EXPECT_NE(coloured.find("\033[30m\033[47mSTATUS"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\033[1m\033[33m\033[44myellow"), std::string::npos) << coloured;

    const struct {
        const char* tmux_key;
        const char* word;
    } cases[] = {
        {"F9", "4300"},   {"F1", "3b00"},   {"F10", "4400"},   {"Up", "4800"},
        {"Down", "5000"}, {"Left", "4b00"}, {"Right", "4d00"}, {"Escape", "011b"},
        {"a", "1e61"},    {"Z", "2c5a"},    {"Enter", "1c0d"}, {"BSpace", "0e08"},
        {"M-c", "2e00"},  {"M-n", "3100"},  {"M-l", "2600"},   {"M-k", "2500"},
        {"M-d", "2000"},  {"M-j", "2400"},  {"M-h", "2300"},
    };
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmux_key);
        send(c.tmux_key);
        // One key at a time: an Esc with a key right behind it would be an Alt key.
        const std::vector<std::string> keys = wait_for_keys(++count);
        ASSERT_EQ(keys.size(), count);
        EXPECT_EQ(keys.back(), c.word);
    }
    EXPECT_EQ(exit_status(), "2\n");
}

TEST_F(tmux_console, the_shell_runs_only_where_the_sysop_allowed_it)
{
    start("DOOR_SHELL= COMSPEC=/bin/sh DOOR_CONSOLE=");
    ASSERT_TRUE(wait_for_screen("READY row one"));
    send("M-j");
    EXPECT_TRUE(wait_for_screen("no shell"));
    send("M-h");
    EXPECT_EQ(exit_status(), "2\n");
}

TEST_F(tmux_console, an_allowed_shell_runs_on_the_console_and_the_screen_comes_back)
{
    start("DOOR_SHELL=1 COMSPEC=/bin/sh DOOR_CONSOLE= PS1='shell> '");
    ASSERT_TRUE(wait_for_screen("READY row one"));
    send("M-j");
    ASSERT_TRUE(wait_for_screen("shell>"));                       // the pane drops trailing blanks
    EXPECT_EQ(screen().find("READY row one"), std::string::npos); // curses stepped aside
    const std::string ran = dir_ + "/ran";
    send(shell_quoted("echo shell ran > " + shell_quoted(ran) + "; exit") + " Enter");
    ASSERT_TRUE(wait_for_screen("shell done"));
    EXPECT_EQ(slurp(ran), "shell ran\n");
    EXPECT_EQ(row(1), "READY row one");
    EXPECT_EQ(row(25), "STATUS");
    send("M-h");
    EXPECT_EQ(exit_status(), "2\n");
}

TEST_F(tmux_console, a_remote_session_draws_on_the_terminal_door_console_names)
{
    for (const char* console : {"$(tty)", "/dev/tty"}) {
        SCOPED_TRACE(console);
        pty_pair line;
        start("DOOR_COM1=" + shell_quoted(line.slave) + " DOOR_CONSOLE=" + console);
        EXPECT_EQ(read_some(line.master, 8), "remote\r\n");
        ASSERT_TRUE(wait_for_screen("READY row one"));
        send("F9");
        EXPECT_EQ(wait_for_keys(1), std::vector<std::string>{"4300"});
        send("M-h");
        EXPECT_EQ(exit_status(), "2\n");
        restart();
    }
}

TEST_F(tmux_console, door_console_never_draws_on_the_callers_line)
{
    for (const char* console : {"$(tty)", "/dev/tty"}) {
        SCOPED_TRACE(console);
        start(std::string("DOOR_COM1=stdio DOOR_CONSOLE=") + console);
        ASSERT_TRUE(wait_for_screen("remote")); // the line is the pane
        // Said on the line once the console was settled, and drawn had it been.
        ASSERT_TRUE(wait_for_screen("settled"));
        EXPECT_EQ(screen().find("READY"), std::string::npos);
        restart();
    }
}

TEST_F(tmux_console, a_remote_session_draws_nothing_and_takes_no_keys_by_default)
{
    pty_pair line;
    start("DOOR_COM1=" + shell_quoted(line.slave) + " DOOR_CONSOLE=");
    ASSERT_EQ(read_some(line.master, 17), "remote\r\nsettled\r\n");
    // The sysop's text, on standard output, comes after the console was settled, and drawn
    // had it been.
    ASSERT_TRUE(wait_for_screen("next"));
    EXPECT_EQ(screen().find("READY"), std::string::npos);
    // A key taken would have ended the probe before it echoes the caller's byte sent after.
    send("M-h");
    ASSERT_EQ(write(line.master, "x", 1), 1);
    EXPECT_EQ(read_some(line.master, 1), "x");
    EXPECT_EQ(slurp(keys_file()), "");
    close(line.master);
    line.master = -1;
    EXPECT_EQ(exit_status(), "1\n");
}

TEST_F(tmux_console, a_console_drawn_for_a_local_session_goes_when_a_line_opens)
{
    pty_pair line;
    start("DOOR_COM1=" + shell_quoted(line.slave) + " DOOR_CONSOLE=", "late-line");
    ASSERT_TRUE(wait_for_screen("READY before the line"));
    send("x");
    // The terminal might now be the caller's: nothing more is drawn on it, and the sysop's
    // text goes to standard output as in any headless session.
    ASSERT_TRUE(wait_for_screen("for the sysop after the line"));
    ASSERT_TRUE(wait_for_screen("waited once")); // a draw that would come has come
    EXPECT_EQ(screen().find("drawn after the line"), std::string::npos);
    close(line.master);
    line.master = -1;
    EXPECT_EQ(exit_status(), "0\n");
}

TEST_F(tmux_console, a_local_session_ends_when_its_terminal_hangs_up)
{
    start("DOOR_CONSOLE= DOOR_COM1=");
    ASSERT_TRUE(wait_for_screen("READY row one"));
    const pid_t pid = probe_pid();
    ASSERT_NE(pid, 0);
    kill_server(); // the pane's terminal hangs up, as when the sysop closes the window
    // Every wait ends at once after a hang-up: a program that went on waiting would spin.
    bool ended = false;
    for (int waited = 0; !ended && waited < settle_timeout_ms; waited += 20) {
        ended = !runs_program(pid, POSIX_PROBE);
        poll(nullptr, 0, 20);
    }
    EXPECT_TRUE(ended);
}

TEST_F(tmux_console, a_remote_session_outlives_the_console_terminal_and_does_not_spin)
{
    // The console on another window's terminal: when that window goes, the caller stays.
    ASSERT_TRUE(tmux_->start("sleep 600"));
    const std::string console = tmux_->pane_tty();
    ASSERT_FALSE(console.empty());
    pty_pair line;
    const pid_t pid = spawn_probe(
        {{"console", keys_file()},
         {"LANG=C.UTF-8", "DOOR_COM1=" + line.slave, "DOOR_CONSOLE=" + console, "DOOR_SHELL"}});
    ASSERT_EQ(read_some(line.master, 17), "remote\r\nsettled\r\n");
    ASSERT_TRUE(wait_for_screen("READY row one"));
    kill_server();
    // The hang-up wakes the probe's wait: the second measured comes after it either way.
    ASSERT_TRUE(put(line.master, "x"));
    EXPECT_EQ(read_some(line.master, 1), "x");
    const int64_t before = cpu_ms(pid);
    poll(nullptr, 0, 1000);
    const int64_t used = cpu_ms(pid) - before;
    EXPECT_GE(before, 0);
    EXPECT_LT(used, 200) << "ms of processor time in a second without a terminal";
    ASSERT_TRUE(put(line.master, "y"));
    EXPECT_EQ(read_some(line.master, 1), "y");
    line.close_master();
    EXPECT_EQ(wait_exit(pid), 1);
}
