// The built door when things go wrong: the BBS's hang-up signals and a caller who goes in
// the middle of a listing, drop files that are not files, logs that are not text. Whatever
// happens, the door ends with the right exit code and leaves the node as it should.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "tests/e2e_door.h"

using namespace e2e;
using namespace std::string_literals;

namespace {

// A log of `count` games, every one a match for "game": a listing of many pages.
std::vector<std::string> many_games(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("06/01/1992 D:\\FILES\\GAMES\\GAME" + std::to_string(i) + ".ZIP - PLAYER " +
                        std::to_string(i));
    return lines;
}

// The caller's end of a line, a pty or a telnet socket.
struct caller_line {
    // Chosen once at construction: both lines below are built either way, and fd(), start() and
    // hang_up() use just the one this selects.
    bool socket;
    pty_pair pty;
    socket_pair pair;

    explicit caller_line(bool on_socket) : socket(on_socket) {}
    int fd() const { return socket ? pair.far : pty.master; }
    door_process start(const node_dir& node)
    {
        // A pty is handed over by the path of its slave end; the socket has no path, so its near
        // end becomes the door's descriptor 3 and the setting names that number.
        if (!socket)
            return start_door(node, {"DOOR_COM2=" + pty.slave});
        door_process door = start_door(node, {"DOOR_COM2=telnet:fd:3"}, {{pair.near, 3}});
        // The door has its own copy by now. With this one left open, the far end would not read
        // end of file even after the door had gone.
        pair.close_near();
        return door;
    }
    void hang_up()
    {
        if (socket)
            pair.close_far();
        else
            pty.close_master();
    }
};

struct ending {
    const char* name;
    bool on_socket;
    // Takes both the pid and the line so that signals and hang-ups fit one table; each entry uses
    // one and ignores the other.
    std::function<void(pid_t, caller_line&)> end;
};

// In the signal cases the line stays open, so the door has to end because of the signal alone; in
// the closing cases it gets no signal from the test and has to notice the lost line.
const ending endings[] = {
    {"SIGHUP", false, [](pid_t pid, caller_line&) { kill(pid, SIGHUP); }},
    {"SIGTERM", false, [](pid_t pid, caller_line&) { kill(pid, SIGTERM); }},
    {"SIGHUP on a socket", true, [](pid_t pid, caller_line&) { kill(pid, SIGHUP); }},
    {"the pty closed", false, [](pid_t, caller_line& line) { line.hang_up(); }},
    {"the socket closed", true, [](pid_t, caller_line& line) { line.hang_up(); }},
};

// The tail of page_prompt after its last colour code. The closing prompt says "any key", not "any
// other key", so a match means that the listing still has pages to go.
const std::string page_prompt_end = "any other key to continue...";

} // namespace

TEST(e2e_faults,
     a_caller_gone_in_the_middle_of_a_listing_ends_with_1_and_the_drop_file_written_back)
{
    // At a page prompt the door waits for a key; with pages of keys typed ahead and nobody
    // reading, it is in the middle of a send.
    for (const bool typed_ahead : {false, true}) {
        for (const ending& e : endings) {
            SCOPED_TRACE(std::string(e.name) + (typed_ahead ? ", mid-send" : ", at a page prompt"));
            // Declared before the line and the door, so destroyed last: when an ASSERT leaves the
            // test early, the door is killed before its directory is removed.
            node_dir node;
            put_board(node, many_games(1500));
            node.put("CHAIN.TXT", crlf(chain_txt_lines("PAT PLAYER", 1800)));
            auto expected = node.snapshot();
            // The time is unchanged: 1800 seconds went in, and 30 minutes is written as 30 * 60 =
            // 1800. Only the bytes are replaced, so the file must also keep its kind and
            // permissions.
            expected["CHAIN.TXT"].bytes = chain_txt_written("PAT PLAYER", 30);
            caller_line line(e.on_socket);
            door_process door = line.start(node);
            std::string got;
            ASSERT_TRUE(read_until(line.fd(), "(\"U\" or \"D\"): ", got));
            ASSERT_TRUE(put(line.fd(), "D"));
            ASSERT_TRUE(read_until(line.fd(), "in the log file: ", got));
            // The return ends the search text; each of the 60 spaces then answers one page prompt,
            // so the door keeps sending without waiting for the caller.
            ASSERT_TRUE(put(line.fd(), "game\r" + std::string(typed_ahead ? 60 : 0, ' ')));
            ASSERT_TRUE(read_until(line.fd(), page_prompt_end, got));
            // With no descriptors, poll is a plain 200 ms pause. Ending the session at once could
            // catch the door before its output had backed up.
            if (typed_ahead)
                poll(nullptr, 0, 200); // the door goes on sending until the line is full
            e.end(door.pid, line);
            EXPECT_EQ(door.wait(), 1);
            // Compared only after the wait, since the drop file may be written back right up to
            // the exit.
            EXPECT_EQ(node.snapshot(), expected);
            EXPECT_EQ(door.out(), "");
        }
    }
}

TEST(e2e_faults, a_drop_file_that_is_a_directory_or_a_fifo_is_no_drop_file)
{
    const struct {
        const char* name;
        const char* file;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"DOOR.SYS a directory",
         "DOOR.SYS",
         [](const std::string& path) { mkdir(path.c_str(), 0755); }},
        {"DOOR.SYS a fifo",
         "DOOR.SYS",
         [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
        {"chain.txt a fifo",
         "chain.txt",
         [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
        {"DORINFO1.DEF a directory",
         "DORINFO1.DEF",
         [](const std::string& path) { mkdir(path.c_str(), 0755); }},
    };
    // Two outcomes are accepted below: the entry is passed over as if no drop file existed, or it
    // is found and refused with this text followed by a DoorKit line.
    const std::string invalid =
        "Critical Error [DoorKit]: Invalid door caller information file\n\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_dir node;
        put_board(node, chess_downloads);
        c.make(node.file(c.file));
        // Taken after the entry is made, so its kind is part of the comparison. A snapshot reads
        // the bytes of regular files only and so does not block on the fifo.
        const auto before = node.snapshot();
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
        EXPECT_EQ(door.wait(), 0); // not hung on a fifo nobody writes
        EXPECT_TRUE(door.out() == no_drop_file_text(node) ||
                    door.out().starts_with(invalid + "DoorKit: "))
            << door.out();
        EXPECT_EQ(node.snapshot(), before);
    }
}

TEST(e2e_faults, a_drop_file_replaced_during_the_session_is_left_alone_and_the_sysop_told)
{
    const struct {
        const char* name;
        const char* file;
        std::string bytes;
        const char* message;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"DOOR.SYS by a directory",
         "DOOR.SYS",
         short_door_sys(),
         "DoorKit: DOOR.SYS could not be written back.\n",
         [](const std::string& path) { mkdir(path.c_str(), 0755); }},
        {"DOOR.SYS by a fifo",
         "DOOR.SYS",
         short_door_sys(),
         "DoorKit: DOOR.SYS could not be written back.\n",
         [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
        {"CHAIN.TXT by a fifo",
         "CHAIN.TXT",
         crlf(chain_txt_lines()),
         "DoorKit: CHAIN.TXT could not be written back.\n",
         [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_dir node;
        put_board(node, chess_downloads);
        node.put(c.file, c.bytes);
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
        std::string got;
        // The first question shows that start-up is over, so the swap below happens during the
        // session and can affect only the write-back.
        ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
        // The name has to be free first: mkdir and mkfifo both fail on an existing entry.
        fs::remove(node.file(c.file));
        c.make(node.file(c.file));
        const auto before = node.snapshot();
        // Neither U nor D: this one key is all the door gets, and it is expected to close the line
        // and exit with 0 after it.
        ASSERT_TRUE(put(pty.master, "x"));
        EXPECT_TRUE(read_until_closed(pty.master, got));
        // Opening a fifo for writing normally blocks until a reader comes, and none does here, so
        // this also shows that the write-back did not get stuck.
        EXPECT_EQ(door.wait(), 0);
        EXPECT_EQ(node.snapshot(), before); // no temporary file left beside it either
        EXPECT_EQ(door.out(), c.message);
    }
}

namespace {

// Bytes that look like nothing: a fixed xorshift stream, with or without Ctrl-Z bytes.
std::string noise(size_t size, bool with_ctrl_z)
{
    std::string bytes;
    // The seed must not be zero, because xorshift never leaves zero. Being fixed, it gives the
    // same bytes on every run, so the match counts expected of the noise cannot vary.
    uint32_t x = 2463534242u;
    while (bytes.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const char c = static_cast<char>(x & 0xFF);
        // A dropped Ctrl-Z does not count towards the size, so the result has exactly `size` bytes
        // either way.
        if (c != '\x1a' || with_ctrl_z)
            bytes += c;
    }
    return bytes;
}

} // namespace

TEST(e2e_faults, logs_that_are_not_text_still_give_a_whole_session)
{
    const std::string first = "01/01/1993 D:\\FILES\\ZQXJ1.ZIP - ANNE\r\n";
    // Starts with a line end to close whatever unfinished line comes before it. Finding this entry
    // proves that the door read past the noise to the end of the log.
    const std::string last = "\r\n01/09/1993 D:\\FILES\\ZQXJ9.ZIP - BOB\r\n";
    // The search is for "zqxj". In the NUL case the first entry, ZQXJ3 and the last one match,
    // while ZQ\0XJ is split by its NUL, which gives 3. The s suffix there keeps the NULs; as a
    // plain C string the literal would stop at the first one.
    const struct {
        const char* name;
        std::string log;
        int matches;
    } cases[] = {
        {"NUL bytes in lines",
         first +
             "01/02/1993 D:\\FILES\\ZQ\0XJ.ZIP - NUL\r\n01/03/1993 D:\\FILES\\ZQXJ3.ZIP - C\0Y\r\n"s +
             last,
         3},
        {"binary noise", first + noise(300 * 1024, false) + last, 2},
        {"binary noise with Ctrl-Z: ordinary bytes there",
         first + noise(300 * 1024, true) + last,
         2},
        {"a closing run of Ctrl-Z, CR and LF", first + last + "\x1a\r\n\x1a\x1a", 2},
        {"a line of a megabyte", first + std::string(1 << 20, 'A') + last, 2},
        {"only noise", noise(64 * 1024, false), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_dir node;
        put_board(node, {});
        // Replaces the empty log from put_board with the raw bytes, which must not pass through
        // crlf.
        node.put("DOWNLOAD.LOG", c.log);
        node.put("DOOR.SYS", short_door_sys());
        auto expected = node.snapshot();
        // The write-back turns JOHN SMITH into John Smith and GR into G. Everything else, the
        // noisy log included, has to stay byte for byte as it was.
        expected["DOOR.SYS"].bytes = crlf({"John Smith", "2", "2400", "45", "G"});
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
        std::string got;
        ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
        ASSERT_TRUE(put(pty.master, "D"));
        ASSERT_TRUE(read_until(pty.master, "in the log file: ", got));
        // Typed in lower case against upper-case names, so the matches also depend on the search
        // ignoring case.
        ASSERT_TRUE(put(pty.master, "zqxj\r"));
        ASSERT_TRUE(read_until(pty.master, "continue...", got));
        // The colour codes on both sides pin the whole number: an expected 2 would not be
        // satisfied by 12 or 20.
        EXPECT_NE(
            got.find("Total matches found: \x1b[33m" + std::to_string(c.matches) + "\x1b[35m"),
            std::string::npos);
        ASSERT_TRUE(put(pty.master, " "));
        EXPECT_TRUE(read_until_closed(pty.master, got));
        EXPECT_EQ(door.wait(), 0);
        EXPECT_EQ(node.snapshot(), expected);
    }
}
