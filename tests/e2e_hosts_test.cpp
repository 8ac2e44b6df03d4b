// The built door started as today's hosts start it: ENiGMA's drop files with their speeds,
// DORINFO for another node, DOOR32.SYS with no socket, and io: stdio on one pty.
#include <sys/socket.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "tests/e2e_door.h"
#include "tests/host_drop_files.h"

using namespace e2e;

namespace {

// ENiGMA's DORINFOx.DEF, DOOR.SYS and DOOR32.SYS for John Smith on node 2.
const std::string enigma_dorinfo = crlf({"VOK BBS",
                                         "sysop",
                                         "sysop",
                                         "COM1",
                                         "57600",
                                         "0",
                                         "john",
                                         "smith",
                                         "Leeds",
                                         "1",
                                         "30",
                                         "546",
                                         "-1"});
const std::string enigma_door_sys_file = crlf(enigma_door_sys());
const std::string enigma_door32_sys_file = crlf(enigma_door32_sys());

const std::string search_prompt = "(\"U\" or \"D\"): ";

// The line's speed as the door set it on the pty.
speed_t pty_speed(const std::string& slave)
{
    const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    const bool read = fd >= 0 && tcgetattr(fd, &settings) == 0;
    if (fd >= 0)
        close(fd);
    return read ? cfgetospeed(&settings) : static_cast<speed_t>(-1);
}

// Answers D, chess and a key once each is asked for; what came, up to the door's end.
std::string search_chess(int fd, const std::string& slave = "", speed_t* speed = nullptr)
{
    std::string got;
    const char* const after[] = {"(\"U\" or \"D\"): ", "in the log file: ", "continue..."};
    const char* const keys[] = {"D", "chess\r", " "};
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        if (!read_until(fd, after[i], got, from)) {
            ADD_FAILURE() << "never came: " << after[i] << "\ngot: " << got;
            return got;
        }
        from = got.find(after[i], from) + std::strlen(after[i]);
        if (i == 0 && speed != nullptr)
            *speed = pty_speed(slave);
        EXPECT_TRUE(put(fd, keys[i]));
    }
    EXPECT_TRUE(read_until_closed(fd, got));
    return got;
}

bool found_both_chess_games(const std::string& got)
{
    return got.find("CHESS.ZIP") != std::string::npos &&
           got.find("CHESSNET.ZIP") != std::string::npos &&
           got.find(listing_total(2)) != std::string::npos;
}

} // namespace

TEST(e2e_hosts, enigma_drop_files_at_57600_run_a_search_on_a_pty_at_that_speed)
{
    const struct {
        const char* file;
        const std::string& bytes;
    } cases[] = {{"DORINFO2.DEF", enigma_dorinfo}, {"DOOR.SYS", enigma_door_sys_file}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        node_dir node; // the node's own directory, the drop file alone in it
        put_board(node, chess_downloads);
        node.put(c.file, c.bytes);
        const auto before = node.snapshot();
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM1=" + pty.slave});
        speed_t speed = 0;
        EXPECT_TRUE(found_both_chess_games(search_chess(pty.master, pty.slave, &speed)));
        EXPECT_EQ(speed, static_cast<speed_t>(B57600));
        EXPECT_EQ(door.wait(), 0);
        EXPECT_EQ(node.snapshot(), before); // neither is written back
        EXPECT_EQ(door.out() + door.err(), "");
    }
}

TEST(e2e_hosts, door_sys_at_115200_and_28800_is_written_back_with_the_speed_as_read)
{
    const struct {
        const char* speed;
        speed_t set; // the nearest the pty has; 28800 lies halfway, and the faster is taken
    } cases[] = {{"115200", B115200}, {"28800", B38400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        node_dir node;
        put_board(node, chess_downloads);
        node.put("DOOR.SYS", short_door_sys("JOHN SMITH", "1", c.speed));
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM1=" + pty.slave});
        speed_t speed = 0;
        EXPECT_TRUE(found_both_chess_games(search_chess(pty.master, pty.slave, &speed)));
        EXPECT_EQ(speed, c.set);
        EXPECT_EQ(door.wait(), 0);
        EXPECT_EQ(node.get("DOOR.SYS"), crlf({"John Smith", "1", c.speed, "45", "G"}));
    }
}

TEST(e2e_hosts, door32_sys_with_no_socket_tells_the_sysop_and_door_com1_says_where_the_caller_is)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("door32.sys", enigma_door32_sys_file);
    door_process alone = start_door(node, {});
    EXPECT_EQ(alone.wait(), 0);
    // Standard output is no line here, so the sysop reads it there; no serial port was tried.
    EXPECT_EQ(
        alone.out(),
        "DoorKit: the drop file names no socket for the caller (handle -1). DOOR_COM1 can say "
        "where the caller is: stdio, tcp:HOST:PORT, fd:N or a device.\n"
        "Critical Error [DoorKit]: Fossil driver not installed.\n\n"
        "DoorKit: COM1 has no line: the drop file names no socket (handle -1).\n");
    EXPECT_EQ(alone.err(), "");

    pty_pair pty;
    door_process told = start_door(node, {"DOOR_COM1=" + pty.slave});
    EXPECT_TRUE(found_both_chess_games(search_chess(pty.master)));
    EXPECT_EQ(told.wait(), 0);
    EXPECT_EQ(told.out() + told.err(), "");
}

TEST(e2e_hosts, under_door_com1_stdio_start_ups_messages_never_reach_the_callers_screen)
{
    // io: stdio: the door's standard input and output are the caller's pty. Standard error is
    // a file of the host's, or the same pty.
    for (const bool err_on_pty : {false, true}) {
        SCOPED_TRACE(err_on_pty ? "standard error on the pty" : "standard error apart");
        for (const char* drop_file : {"", "DOOR.SYS"}) {
            SCOPED_TRACE(drop_file);
            node_dir node;
            put_board(node, chess_downloads);
            if (*drop_file != '\0') // a speed that is no number
                node.put(drop_file, short_door_sys("JOHN SMITH", "1", "FAST"));
            pty_pair pty;
            const int caller = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(caller, 0);
            const std::string err_path = node.root() + "/stderr";
            const int err =
                err_on_pty ? caller
                           : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            spawn_options o;
            o.program = VOK_DOOR;
            o.clean_door_env = true;
            o.env = {"DOOR_COM1=stdio", "COMSPEC"};
            o.directory = node.path();
            o.in = caller;
            o.out = caller;
            o.err = err;
            const pid_t pid = spawn(o);
            close(caller);
            if (!err_on_pty)
                close(err);
            std::string screen;
            EXPECT_TRUE(read_until_closed(pty.master, screen));
            EXPECT_EQ(wait_exit(pid), 0);
            EXPECT_EQ(screen, ""); // not a byte of it, nor any drawing
            const std::string message =
                *drop_file == '\0' ? no_drop_file_text(node)
                                   : "Critical Error [DoorKit]: Invalid Baud rate\n\n"
                                     "DoorKit: ./DOOR.SYS gives no number for the speed.\n";
            if (!err_on_pty) {
                EXPECT_EQ(slurp(err_path), message);
            }
        }
    }
}

TEST(e2e_hosts, a_start_with_no_bbs_puts_no_sysop_text_on_the_callers_socket)
{
    // socat's EXEC, inetd and a systemd socket unit give the door the caller's connection as
    // standard input and output, a socket (socat's is a socket pair), and no DOOR_COM says so.
    // Standard error is the starter's own (socat, a journal) or the same socket (inetd).
    for (const bool err_on_socket : {false, true}) {
        SCOPED_TRACE(err_on_socket ? "standard error on the socket" : "standard error apart");
        node_dir node;
        put_board(node, chess_downloads); // and no drop file
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        const std::string err_path = node.root() + "/stderr";
        const int err =
            err_on_socket ? pair[1]
                          : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        spawn_options o;
        o.program = VOK_DOOR;
        o.clean_door_env = true;
        o.directory = node.path();
        o.in = pair[1];
        o.out = pair[1];
        o.err = err;
        const pid_t pid = spawn(o);
        close(pair[1]);
        if (!err_on_socket)
            close(err);
        std::string caller_saw;
        EXPECT_TRUE(read_until_closed(pair[0], caller_saw));
        close(pair[0]);
        EXPECT_EQ(wait_exit(pid), 0);
        EXPECT_EQ(caller_saw, ""); // no message, no server path
        if (!err_on_socket) {
            EXPECT_EQ(slurp(err_path), no_drop_file_text(node));
        }
    }
}
