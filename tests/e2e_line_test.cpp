// The built door on a caller's line: a pty the test holds, a telnet socket pair, a socket
// passed by DOOR32.SYS, a device that is not there, and drop files in every case of name.
#include <gtest/gtest.h>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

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
        {"DOOR.SYS short form",
         "DOOR.SYS",
         short_door_sys(),
         crlf({"John Smith", "2", "2400", std::to_string(minutes_after), "G"})},
        {"CHAIN.TXT",
         "CHAIN.TXT",
         crlf(chain_txt_lines()),
         chain_txt_written("JOHN SMITH", minutes_after)},
    };
}

// Only the drop file may have changed, and only to what the kit writes back.
void expect_only_written_back(const node_dir& node,
                              std::map<std::string, entry_state> before,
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
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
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
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
        std::string got;
        ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
        ASSERT_TRUE(put(pty.master, "D"));
        ASSERT_TRUE(read_until(pty.master, "in the log file: ", got));
        pty.close_master();
        EXPECT_EQ(door.wait(), 1);
        expect_only_written_back(node, before, c);
    }
}

// --- telnet on a socket pair ---

namespace {

constexpr char iac = '\xff', will = '\xfb', wont = '\xfc', do_ = '\xfd', dont = '\xfe', sb = '\xfa',
               se = '\xf0', nop = '\xf1';
constexpr char echo = 1, sga = 3, ttype = 24, naws = 31;

std::string bytes(std::initializer_list<char> list) { return std::string(list); }

// What a telnet line sends first, before any text: WILL ECHO, WILL SGA.
// What the door sends first on a telnet line: its offer of character mode, then its
// questions for the terminal's type and window size.
const std::string telnet_opening =
    bytes({iac, will, echo, iac, will, sga, iac, do_, ttype, iac, do_, naws});

// The door's side of a telnet connection taken apart: the text, and the commands one each.
struct telnet_stream {
    std::string data;
    std::vector<std::string> commands;
    bool cut_short = false; // a command began and never ended
};

telnet_stream untelnet(const std::string& wire)
{
    telnet_stream s;
    for (size_t i = 0; i < wire.size(); ++i) {
        if (wire[i] != iac) {
            s.data += wire[i];
            continue;
        }
        if (i + 1 >= wire.size()) {
            s.cut_short = true;
            break;
        }
        const char command = wire[i + 1];
        if (command == iac) {
            s.data += iac;
            ++i;
        } else if (command == will || command == wont || command == do_ || command == dont) {
            if (i + 2 >= wire.size()) {
                s.cut_short = true;
                break;
            }
            s.commands.push_back(wire.substr(i, 3));
            i += 2;
        } else if (command == sb) {
            const size_t end = wire.find(bytes({iac, se}), i);
            if (end == std::string::npos) {
                s.cut_short = true;
                break;
            }
            s.commands.push_back(wire.substr(i, end + 2 - i));
            i = end + 1;
        } else {
            s.commands.push_back(wire.substr(i, 2));
            ++i;
        }
    }
    return s;
}

struct telnet_door {
    node_dir node;
    socket_pair line;
    door_process door;
    std::map<std::string, entry_state> before;

    explicit telnet_door(const std::vector<std::string>& downloads)
    {
        put_board(node, downloads);
        node.put("CHAIN.TXT", crlf(chain_txt_lines()));
        before = node.snapshot();
        door = start_door(node, {"DOOR_COM2=telnet:fd:3"}, {{line.near, 3}});
        line.close_near();
    }
};

} // namespace

TEST(e2e_telnet, commands_from_the_caller_never_reach_the_door_and_0xff_goes_out_doubled)
{
    // CR LF ends the search text; were the LF a key of its own, it would pass the page
    // prompt before the caller's Q, and the door would end with 0 after the total.
    const struct {
        const char* name;
        std::string enter;
    } enters[] = {{"CR LF", "\r\n"}, {"CR NUL", std::string("\r\0", 2)}};
    for (const auto& e : enters) {
        SCOPED_TRACE(e.name);
        telnet_door t(sixteen_games());
        std::string wire;
        ASSERT_TRUE(read_until(t.line.far, "(\"U\" or \"D\"): ", wire));
        // A negotiation split across two writes, and a subnegotiation, before the answer.
        ASSERT_TRUE(put(t.line.far, bytes({iac, do_, echo, iac, will, naws, iac})));
        ASSERT_TRUE(put(t.line.far, bytes({do_, sga, iac, sb, naws, 0, 80, 0, 25, iac, se}) + "D"));
        ASSERT_TRUE(read_until(t.line.far, "in the log file: ", wire));
        ASSERT_TRUE(put(t.line.far, "ga" + bytes({iac, nop}) + "me" + e.enter));
        ASSERT_TRUE(read_until(t.line.far, "any other key to continue...", wire));
        ASSERT_TRUE(put(t.line.far, "q"));
        EXPECT_TRUE(read_until_closed(t.line.far, wire));
        EXPECT_EQ(t.door.wait(), 1);

        const telnet_stream got = untelnet(wire);
        EXPECT_FALSE(got.cut_short);
        // The door's offer and its questions; the DO ECHO, DO SGA and WILL NAWS agreed to them.
        EXPECT_EQ(got.commands,
                  (std::vector<std::string>{bytes({iac, will, echo}),
                                            bytes({iac, will, sga}),
                                            bytes({iac, do_, ttype}),
                                            bytes({iac, do_, naws})}));
        EXPECT_EQ(wire.substr(0, telnet_opening.size()), telnet_opening);
        std::string listing = title_and_questions("D", "game") + listing_head("05/01/1992");
        for (int i = 1; i <= 15; ++i)
            listing += game_row(i);
        EXPECT_EQ(got.data, listing + page_prompt);
        EXPECT_NE(wire.find("        \xff\xff"
                            "CALLER 3"),
                  std::string::npos);
        // The Q ended the session; the drop file went back all the same.
        auto after = t.before;
        after["CHAIN.TXT"].bytes = chain_txt_written("JOHN SMITH", 45);
        EXPECT_EQ(t.node.snapshot(), after);
    }
}

TEST(e2e_telnet, an_escaped_0xff_from_the_caller_is_one_key)
{
    telnet_door t(chess_downloads);
    std::string wire;
    ASSERT_TRUE(read_until(t.line.far, "(\"U\" or \"D\"): ", wire));
    ASSERT_TRUE(put(t.line.far, bytes({iac, iac})));
    EXPECT_TRUE(read_until_closed(t.line.far, wire));
    EXPECT_EQ(t.door.wait(), 0); // neither U nor D: echoed, and the door gives up
    EXPECT_EQ(wire, telnet_opening + first_question() + "\xff\xff\n\r");
}

// --- start-up: the device, the drop file's name, DOOR32.SYS ---

TEST(e2e_startup, a_device_that_is_not_there_gives_the_driver_message)
{
    const struct {
        const char* file;
        std::string bytes;
    } drop_files[] = {{"DORINFO1.DEF", dorinfo()},
                      {"CHAIN.TXT", crlf(chain_txt_lines())},
                      {"DOOR.SYS", short_door_sys()}};
    for (const auto& d : drop_files) {
        SCOPED_TRACE(d.file);
        node_dir node;
        put_board(node, chess_downloads);
        node.put(d.file, d.bytes);
        const auto before = node.snapshot();
        door_process door = start_door(node, {"DOOR_COM2=" + node.root() + "/no-such-tty"});
        EXPECT_EQ(door.wait(), 0);
        // The message as it always was, then which device it was and why it failed.
        EXPECT_EQ(door.out(),
                  "Critical Error [DoorKit]: Fossil driver not installed.\n\n"
                  "DoorKit: COM2 is " +
                      node.root() + "/no-such-tty: No such file or directory.\n");
        EXPECT_EQ(node.snapshot(), before); // a start-up failure writes nothing back
    }
}

TEST(e2e_startup, door_sys_is_found_in_any_case_and_written_back_under_its_own_name)
{
    for (const char* name : {"door.sys", "DOOR.SYS", "Door.Sys"}) {
        SCOPED_TRACE(name);
        node_dir node;
        put_board(node, chess_downloads);
        node.put(name, short_door_sys("MARY-ANN O'NEIL", "2", "2400", 30));
        auto expected = node.snapshot();
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
        std::string got;
        ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
        ASSERT_TRUE(put(pty.master, "x"));
        EXPECT_TRUE(read_until_closed(pty.master, got));
        EXPECT_EQ(door.wait(), 0);
        expected[name].bytes = crlf({"Mary-ann O'neil", "2", "2400", "30", "G"});
        EXPECT_EQ(node.snapshot(), expected);
    }
}

TEST(e2e_door32, a_telnet_socket_passed_by_the_bbs_carries_a_whole_search)
{
    node_dir node;
    put_board(node, chess_downloads);
    const std::string door32 = crlf({"2",
                                     "5",
                                     "115200",
                                     "Mystic 1.12 A48",
                                     "17",
                                     "JOHN SMITH",
                                     "JOHNNY",
                                     "100",
                                     "45",
                                     "1",
                                     "3"});
    node.put("door32.sys", door32);
    const auto before = node.snapshot();
    socket_pair line;
    // No DOOR_COM setting at all: the line is the descriptor that line 2 names.
    door_process door = start_door(node, {}, {{line.near, 5}});
    line.close_near();
    std::string wire;
    ASSERT_TRUE(read_until(line.far, "(\"U\" or \"D\"): ", wire));
    ASSERT_TRUE(put(line.far, bytes({iac, do_, echo, iac, will, naws}) + "D"));
    ASSERT_TRUE(read_until(line.far, "in the log file: ", wire));
    ASSERT_TRUE(put(line.far, "chess\r\n"));
    ASSERT_TRUE(read_until(line.far, "continue...", wire));
    ASSERT_TRUE(put(line.far, " "));
    EXPECT_TRUE(read_until_closed(line.far, wire));
    EXPECT_EQ(door.wait(), 0);
    const telnet_stream got = untelnet(wire);
    EXPECT_EQ(got.data, chess_session_bytes());
    EXPECT_EQ(got.commands,
              (std::vector<std::string>{bytes({iac, will, echo}),
                                        bytes({iac, will, sga}),
                                        bytes({iac, do_, ttype}),
                                        bytes({iac, do_, naws})}));
    EXPECT_EQ(wire.substr(0, telnet_opening.size()), telnet_opening);
    EXPECT_EQ(node.snapshot(), before); // door32.sys is read only
    EXPECT_EQ(door.out(), "");
}
