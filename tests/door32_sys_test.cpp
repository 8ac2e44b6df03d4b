// DOOR32.SYS: its fields and the line it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

// Runs door_start() with the files in beside plus a DOOR32.SYS made of lines. The assignment
// replaces a DOOR32.SYS already in beside, so lines is what counts. Results are read from
// door_session and sim() after the run, so a test makes its checks before it starts the next one.
scenario_result start_door32(const std::vector<std::string>& lines,
                             std::map<std::string, std::string> beside = {})
{
    beside["DOOR32.SYS"] = crlf(lines);
    return run_scenario(door_scenario(beside, [] { door_start(); }));
}

} // namespace

TEST(door32_sys, the_line_follows_the_comm_type)
{
    struct comm_case {
        const char* name;
        std::string type, handle, speed;
        uint32_t baud_rate;
        std::string offered;
    };
    // Type 0 is a local caller and gets rate 0 whatever the speed line holds; 1 is offered as
    // serial and 2 as telnet, with the handle behind the colon. For a socket, a speed of 0 or a
    // word gives 38400, while 115200 is taken as it stands.
    const comm_case cases[] = {
        {"local", "0", "0", "38400", 0, ""},
        {"telnet socket", "2", "5", "38400", 38400, "telnet:5@0"},
        {"serial line", "1", "3", "19200", 19200, "serial:3@0"},
        {"a DTE rate past the table", "2", "7", "115200", 115200, "telnet:7@0"},
        {"no speed for a socket", "2", "7", "0", 38400, "telnet:7@0"},
        {"a speed that is no number", "2", "7", "fast", 38400, "telnet:7@0"},
        {"no descriptor: offered as it is", "2", "-1", "115200", 115200, "telnet:-1@0"},
    };
    for (const comm_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = door32_lines();
        lines[0] = c.type;
        lines[1] = c.handle;
        lines[2] = c.speed;
        const scenario_result r = start_door32(lines);
        EXPECT_EQ(r.exit_code, sim_returned) << r.sysop_text;
        EXPECT_EQ(door_session.info_file_type, door_info::door32_sys);
        EXPECT_EQ(door_session.baud_rate, c.baud_rate);
        EXPECT_EQ(door_session.port, 0);
        EXPECT_EQ(sim().offered_line, c.offered);
        // Rate 0 goes with no line call at all; with another rate there must be at least one.
        EXPECT_EQ(r.line_calls.empty(), c.baud_rate == 0);
    }
}

TEST(door32_sys, caller_fields_and_emulation)
{
    const scenario_result r = start_door32(door32_lines());
    EXPECT_STREQ(door_session.user_name, "John Smith");
    EXPECT_STREQ(door_session.alias, "The Duke");
    EXPECT_EQ(door_session.user_number, 42);
    EXPECT_EQ(door_session.security_level, 100);
    EXPECT_EQ(door_session.time_left, 45);
    EXPECT_EQ(door_session.status_minutes, 45);
    EXPECT_EQ(r.line_output, "\x1b[0;0;37;40m");

    struct emulation_case {
        const char* line;
        uint8_t ansi, avatar;
    };
    // Only 2 turns AVATAR on, and it leaves ANSI off; 1, 3 and 4 all come out as ANSI, and a word
    // counts like 0.
    constexpr emulation_case cases[] = {
        {"0", 0, 0},
        {"1", 1, 0},
        {"2", 0, 1},
        {"3", 1, 0},
        {"4", 1, 0},
        {"none", 0, 0},
    };
    for (const emulation_case& c : cases) {
        std::vector<std::string> lines = door32_lines();
        lines[9] = c.line;
        const scenario_result e = start_door32(lines);
        EXPECT_EQ(door_session.ansi, c.ansi) << c.line;
        // The ansi field is held to its exact value, avatar just to zero or nonzero.
        EXPECT_EQ(door_session.avatar != 0, c.avatar != 0) << c.line;
        if (c.avatar) { // AVATAR colour codes on the line, and no ANSI ones
            EXPECT_EQ(e.line_output, std::string("\x16\x01\x07", 3));
        }
    }
}

TEST(door32_sys, numbers_that_do_not_parse_keep_their_start_values)
{
    std::vector<std::string> lines = door32_lines();
    // Index 4 is the user number and index 7 the security level, 42 and 100 in the unchanged
    // lines. One gets a word and the other nothing, so both ways of not being a number are tried.
    lines[4] = "n/a";
    lines[7] = "";
    start_door32(lines);
    EXPECT_EQ(door_session.user_number, 0);
    EXPECT_EQ(door_session.security_level, 0);
}

TEST(door32_sys, every_older_format_beside_it_wins)
{
    // Each older file lies beside a full DOOR32.SYS on its own, so a failure names the format that
    // lost.
    const std::vector<std::pair<const char*, std::string>> older = {
        {"DORINFO1.DEF", crlf(dorinfo_lines())},
        {"DOOR.SYS", crlf({"JOHN SMITH", "2", "2400", "45", "GR"})},
        {"CALLINFO.BBS", crlf(lines_count({"JOHN SMITH"}, 31))},
    };
    for (const auto& [name, data] : older) {
        start_door32(door32_lines(), {{name, data}});
        EXPECT_NE(door_session.info_file_type, door_info::door32_sys) << name;
        EXPECT_EQ(sim().offered_line, "") << name;
    }
}
