// DOOR.SYS: its long and short forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

// Starts a door on a DOOR.SYS built in memory and checks what ends up in door_session. The
// long-form tests take one full set of lines and replace a single line per case, so a wrong field
// points at that line. The short form goes through a whole run, is written back, and is then read
// a second time. door_session is global and holds the latest run's values, so a test has to look
// at it, or copy from it, before starting another run.
scenario_result start_with(const std::vector<std::string>& lines)
{
    // The scenario does nothing but start up, so a start that succeeds comes back as sim_returned
    // and not as an exit code of the door.
    return run_scenario(door_scenario({{"DOOR.SYS", crlf(lines)}}, [] { door_start(); }));
}

// The tables compare text, so numeric fields pass through here; the wide parameter also makes a
// one-byte field print as digits and not as a character.
std::string str(int64_t value) { return std::to_string(value); }

} // namespace

TEST(door_sys, the_first_line_chooses_the_form_and_the_port)
{
    // The port and speed columns count only for the long form; the short-form cases are checked
    // against fixed values below.
    struct form_case {
        const char* first_line;
        uint8_t type;
        int port;
        unsigned baud_rate;
    };
    // Ports are stored from 0: COM2 is 1, COM10 is 9, and COM0 becomes -1, which makes the session
    // local with speed 0. A single character has '1' taken from it whether or not it is a digit,
    // so X gives 88 - 49 = 39.
    const form_case cases[] = {
        {"COM2:", door_info::door_sys_long, 1, 2400},
        {"COM0:", door_info::door_sys_long, -1, 0}, // line 5 says 2400 and is not used
        {"COMX:", door_info::door_sys_long, 'X' - '1', 2400},
        {"COM1", door_info::door_sys_long, 0, 2400},   // WWIV 5, without the colon
        {"COM10:", door_info::door_sys_long, 9, 2400}, // ports above 9 take both digits
        {"COM10", door_info::door_sys_long, 9, 2400},
        {"COM1 ", door_info::door_sys_short, 0, 0}, // something after the port: a name
        {"com1:", door_info::door_sys_short, 0, 0},
        {"Com1:", door_info::door_sys_short, 0, 0},
        {"COM", door_info::door_sys_short, 0, 0},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.first_line);
        const scenario_result r = start_with(with_line(door_sys_long_lines(), 1, c.first_line));
        ASSERT_EQ(door_session.info_file_type, c.type);
        if (c.type == door_info::door_sys_long) {
            EXPECT_EQ(r.exit_code, sim_returned) << r.sysop_text;
            EXPECT_EQ(door_session.port, c.port);
            EXPECT_EQ(door_session.baud_rate, c.baud_rate);
            EXPECT_STREQ(door_session.user_name, "John Smith");
            // The serial line is touched exactly when there is a speed; a local session must make
            // no line calls at all.
            EXPECT_EQ(r.line_calls.empty(), c.baud_rate == 0);
        } else {
            // Read as a name, with the long form's lines 2 to 5 as port, speed, time, mode.
            std::string name = c.first_line;
            // The expected name goes through the kit's own capitalising, so this checks which line
            // became the name, not how names are capitalised.
            door_capitalise_name(name.data());
            EXPECT_STREQ(door_session.user_name, name.c_str());
            EXPECT_EQ(door_session.baud_rate, 8);
            EXPECT_EQ(door_session.time_left, 1);
        }
    }
}

TEST(door_sys, long_form_lines_fill_the_session)
{
    const std::string long_text(300, 'q');
    struct line_case {
        int line;
        std::string value;
        // A function and not a value, because the field is filled only when the case's scenario
        // runs, long after the table is built.
        std::function<std::string()> actual;
        std::string expected;
    };
    // Text is cut to what its field holds: 35 characters for a name, 12 for a phone number, 15 for
    // a password, 8 for a date, which turns 01/31/1995 into 01/31/19. Text that is no number reads
    // as 0, and 70000 uploads wrap in 16 bits to 4464. Only G and GR in capitals turn ANSI on.
    // Carried lines keep their blanks and end in a line feed after at most 78 characters.
    const line_case cases[] = {
        {10, "JOHN SMITH", [] { return std::string(door_session.user_name); }, "John Smith"},
        // Not "Q" + std::string(...): GCC 12 at -O2 warns of a false overlap in that insert.
        {10,
         long_text,
         [] { return std::string(door_session.user_name); },
         std::string(1, 'Q').append(34, 'q')},
        {11, "new york, ny", [] { return std::string(door_session.location); }, "New York, Ny"},
        {12,
         "0113 555 0101 ext",
         [] { return std::string(door_session.home_phone); },
         "0113 555 010"},
        {13, "CELL", [] { return std::string(door_session.data_phone); }, "Cell"},
        // A password goes to the BBS as the caller typed it.
        {14, "SeCrEt pw", [] { return std::string(door_session.password); }, "SeCrEt pw"},
        {14,
         "ABCDEFGHIJKLMNOPQ",
         [] { return std::string(door_session.password); },
         "ABCDEFGHIJKLMNO"},
        {15, "255", [] { return str(door_session.security_level); }, "255"},
        {16, "x", [] { return str(door_session.times_called); }, "0"},
        {17, "01/31/1995", [] { return std::string(door_session.last_date); }, "01/31/19"},
        {19, "-5", [] { return str(door_session.time_left); }, "-5"},
        {20, "GR", [] { return str(door_session.ansi); }, "1"},
        {20, "G", [] { return str(door_session.ansi); }, "1"},
        {20, "NG", [] { return str(door_session.ansi); }, "0"},
        {20, "7E", [] { return str(door_session.ansi); }, "0"},
        {20, "gr", [] { return str(door_session.ansi); }, "0"},
        {21, "50", [] { return str(door_session.screen_length); }, "50"},
        {25, "12/31/1999", [] { return std::string(door_session.expiry_date); }, "12/31/19"},
        {26, "17", [] { return str(door_session.user_number); }, "17"},
        {27, "70000", [] { return str(door_session.uploads); }, str(int16_t(70000 - 65536))},
        {28, "9", [] { return str(door_session.downloads); }, "9"},
        {29, "120", [] { return str(door_session.today_kb); }, "120"},
        {2,
         "  kept  ",
         [] { return std::string(door_session.carried.raw_lines[0]); },
         "  kept  \n"},
        {18,
         long_text,
         [] { return std::string(door_session.carried.raw_lines[7]); },
         std::string(78, 'q') + "\n"},
        {24, "", [] { return std::string(door_session.carried.raw_lines[10]); }, "\n"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "line " << c.line << " \"" << c.value.substr(0, 20) << "\"");
        const scenario_result r = start_with(with_line(door_sys_long_lines(), c.line, c.value));
        // No time left ends the session at start-up's first poll, after the file was read.
        ASSERT_EQ(r.exit_code, door_session.time_left < 1 ? 3 : sim_returned) << r.sysop_text;
        EXPECT_EQ(c.actual(), c.expected);
        // A cut line never moves the lines after it.
        EXPECT_EQ(door_session.today_kb, c.line == 29 ? std::stoi(c.value) : 120);
    }
}

TEST(door_sys, short_form_lines_read_and_go_back)
{
    struct short_case {
        const char* name;
        std::vector<std::string> lines;
        bool local;
        std::vector<std::string> written;
    };
    // With its blanks this is 42 characters long; the cut at 35 leaves two letters of the last
    // word.
    const std::string forty = "ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHI";
    // Either a port of 0 or a speed of 0 makes the session local, and it is written back as port
    // -1 and speed 0 whatever the other line said. The mode is written as G or M only, so GR comes
    // back as G, and NG and 7E as M.
    const short_case cases[] = {
        {"port 0 is local",
         {"JANE DOE", "0", "2400", "30", "NG"},
         true,
         {"Jane Doe", "-1", "0", "30", "M"}},
        {"speed 0 is local",
         {"JANE DOE", "2", "0", "30", "G"},
         true,
         {"Jane Doe", "-1", "0", "30", "G"}},
        {"port 10",
         {"JANE DOE", "10", "9600", "30", "G"},
         false,
         {"Jane Doe", "10", "9600", "30", "G"}},
        {"a long name is cut",
         {forty, "2", "19200", "1", "7E"},
         false,
         {"Abcdefghij Abcdefghij Abcdefghij Ab", "2", "19200", "1", "M"}},
        {"lines after 5 are dropped",
         {"JANE", "1", "38400", "5", "GR", "extra", "more"},
         false,
         {"Jane", "1", "38400", "5", "G"}},
    };
    for (const short_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike start_with(), this run goes on to the door's end, where the file is written back.
        const scenario_result r = run_door({{"DOOR.SYS", crlf(c.lines)}});
        ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
        EXPECT_EQ(door_session.baud_rate == 0, c.local);
        EXPECT_EQ(r.line_calls.empty(), c.local);
        EXPECT_EQ(lines_of(r.files.at("DOOR.SYS").data), c.written);

        // What the kit wrote reads again as the same session.
        const auto port = door_session.port;
        // Copied now, since the second run overwrites door_session.
        const auto baud = door_session.baud_rate;
        const std::string name = door_session.user_name;
        const scenario_result again = run_door({{"DOOR.SYS", r.files.at("DOOR.SYS").data}});
        ASSERT_EQ(again.exit_code, 0) << again.sysop_text;
        EXPECT_STREQ(door_session.user_name, name.c_str());
        EXPECT_EQ(door_session.baud_rate, baud);
        // The port has a meaning only where a line is used; for a local session the speed of 0 is
        // the check.
        if (!c.local) {
            EXPECT_EQ(door_session.port, port);
        }
        // Writing must settle after one round: the second run's file equals the first's byte for
        // byte, line ends included.
        EXPECT_EQ(again.files.at("DOOR.SYS").data, r.files.at("DOOR.SYS").data);
    }
}
