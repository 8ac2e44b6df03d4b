// The sysop's side of the built door: the log it leaves of a session, of a line that would
// not open and of a drop file that could not be written back.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

// The log's lines with their date and time checked and taken off.
std::vector<std::string> logged(const std::string& path)
{
    // Only the shape is checked, so a month of 99 would pass. The anchor and the closing space
    // matter: "1992-03-04 10:20:30 node 1: x" is left as "node 1: x".
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
    std::vector<std::string> lines;
    std::istringstream in(slurp(path));
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        // A line without a stamp is kept under a marker and not dropped, so the counts in the
        // tests still hold and a comparison fails with the bad line in view. The suffix points
        // into line, so it is copied out before the next getline overwrites it.
        if (std::regex_search(line, m, stamp))
            lines.push_back(m.suffix());
        else
            lines.push_back("<no date> " + line);
    }
    return lines;
}

} // namespace

TEST(e2e_sysop_log, a_session_is_logged_from_start_to_write_back_and_every_node_appends)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DOOR.SYS", short_door_sys());
    const std::string log = node.root() + "/sysop.log";
    // DOOR.SYS is put once, before the loop, so the second session reads what the first one wrote
    // back and must still log 5 lines and 45 minutes.
    for (size_t session = 1; session <= 2; ++session) {
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave, "DOOR_LOG=" + log});
        play_caller(pty.master, chess_search);
        EXPECT_EQ(door.wait(), 0);
        EXPECT_EQ(door.out() + door.err(), "");
        const std::vector<std::string> lines = logged(log);
        // The log holds 3 lines after the first session and 6 after the second; a door that
        // truncated it would still show 3. The assertion also keeps lines.end() - 3 below within
        // the vector.
        ASSERT_EQ(lines.size(), 3u * session);
        const std::vector<std::string> expected = {
            "node 1: session start: caller John Smith, drop file ./DOOR.SYS (DOOR.SYS of 5 "
            "lines), COM2 is " +
                pty.slave + " (DOOR_COM2), 2400 bps, 45 minutes left",
            "node 1: search: the download log DOWNLOAD.LOG, text \"CHESS\", matches shown 2, pages "
            "1",
            "node 1: session end: exit code 0 (the door ended), DOOR.SYS written back",
        };
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), expected);
    }
}

TEST(e2e_sysop_log, a_line_that_will_not_open_is_logged_with_its_device_and_error)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", dorinfo());
    const std::string log = node.root() + "/sysop.log";
    // Nothing creates this path, so opening it fails with "No such file or directory" on any
    // machine.
    const std::string device = node.root() + "/no-such-tty";
    door_process door = start_door(node, {"DOOR_COM2=" + device, "DOOR_LOG=" + log});
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(door.out(),
              "Critical Error [DoorKit]: Fossil driver not installed.\n\nDoorKit: COM2 is " +
                  device + ": No such file or directory.\n");
    // The two messages on standard output become one log line, and the whole log is compared: a
    // session that never got its line leaves no start or end entry.
    const std::vector<std::string> expected = {
        "node 1: Critical Error [DoorKit]: Fossil driver not installed. COM2 is " + device +
        ": No such file or directory."};
    EXPECT_EQ(logged(log), expected);

    // With no DOOR_COM2 the log names the serial port the door took in its place.
    const std::string default_log = node.root() + "/default.log";
    // How this run ends depends on the machine's own /dev/ttyS1, so its exit code is not checked,
    // and of the log only the node prefix and the device named.
    door_process plain = start_door(node, {"DOOR_LOG=" + default_log});
    plain.wait();
    const std::vector<std::string> lines = logged(default_log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("node 1: ", 0), 0u) << lines[0];
    EXPECT_NE(lines.front().find("COM2 is /dev/ttyS1 (no DOOR_COM2 set)"), std::string::npos)
        << lines[0];
}

TEST(e2e_sysop_log, a_write_back_that_fails_is_logged_with_the_file_and_why)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DOOR.SYS", short_door_sys());
    const std::string log = node.root() + "/sysop.log";
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave, "DOOR_LOG=" + log});
    std::string got;
    // The prompt shows that the door is past its start, so the drop file is swapped under a
    // running session and not before it is read.
    ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
    fs::remove(node.file("DOOR.SYS"));
    // A directory under the same name makes the write-back fail whatever the permissions of the
    // user running the test.
    fs::create_directory(node.file("DOOR.SYS"));
    // A key that is neither U nor D ends the session without a search, which is why the log has
    // two lines and not three.
    ASSERT_TRUE(put(pty.master, "x"));
    EXPECT_TRUE(read_until_closed(pty.master, got));
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(door.out(), "DoorKit: DOOR.SYS could not be written back.\n");
    const std::vector<std::string> lines = logged(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "node 1: session end: exit code 0 (the door ended), DOOR.SYS not written back: not a "
              "regular file");
}

TEST(e2e_sysop_log, a_log_the_door_cannot_write_is_told_once_and_the_session_goes_on)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DOOR.SYS", short_door_sys());
    // The parent directory is missing, so the log cannot be created; the door must still play the
    // whole search and exit with 0.
    const std::string log = node.root() + "/no-such-directory/sysop.log";
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave, "DOOR_LOG=" + log});
    play_caller(pty.master, chess_search);
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(door.out(),
              "DoorKit: the log " + log + " cannot be written: No such file or directory.\n");
}

// Opening a FIFO for writing blocks until a reader comes, while a non-blocking open fails at once
// with ENXIO, the "No such device or address" expected here.
TEST(e2e_sysop_log, a_fifo_nobody_reads_neither_holds_the_door_nor_outlives_a_hang_up)
{
    for (const bool hang_up : {false, true}) {
        SCOPED_TRACE(hang_up ? "hung up at the first prompt" : "a whole search");
        // Each pass has its own node, since mkfifo fails on a path that already exists.
        node_dir node;
        put_board(node, chess_downloads);
        node.put("DOOR.SYS", short_door_sys());
        const std::string log = node.root() + "/sysop.fifo";
        ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave, "DOOR_LOG=" + log});
        if (hang_up) {
            std::string got;
            ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
            // The signal goes out only after the prompt, with the door waiting for a key; a
            // hang-up gives exit code 1 where the full search gives 0.
            kill(door.pid, SIGHUP);
            EXPECT_EQ(door.wait(), 1);
        } else {
            play_caller(pty.master, chess_search);
            EXPECT_EQ(door.wait(), 0);
        }
        // Told once, though every line of the session was to go there.
        EXPECT_EQ(door.out(),
                  "DoorKit: the log " + log + " cannot be written: No such device or address.\n");
    }
}

TEST(e2e_sysop_log, a_read_only_drop_file_is_left_as_it_is_and_the_log_says_so)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("CHAIN.TXT", crlf(chain_txt_lines()));
    ASSERT_EQ(chmod(node.file("CHAIN.TXT").c_str(), 0444), 0);
    struct stat st {};
    ASSERT_EQ(stat(node.file("CHAIN.TXT").c_str(), &st), 0);
    const ino_t inode = st.st_ino;
    // Taken after the chmod, so the mode compared later is 0444.
    const auto before = node.snapshot();
    const std::string log = node.root() + "/sysop.log";
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave, "DOOR_LOG=" + log});
    play_caller(pty.master, chess_search);
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(node.snapshot(), before); // the same bytes and mode, and no file beside it
    ASSERT_EQ(stat(node.file("CHAIN.TXT").c_str(), &st), 0);
    // Mode 0444 does not stop a rename over the file, which needs write permission on the
    // directory only. Such a replacement could match in bytes and mode, but not in inode.
    EXPECT_EQ(st.st_ino, inode); // the same file, not one put in its place
    const std::vector<std::string> lines = logged(log);
    // Calling back() on an empty vector is undefined, so an empty log has to stop the test here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "node 1: session end: exit code 0 (the door ended), CHAIN.TXT not written back: the "
              "file is read-only");
}
