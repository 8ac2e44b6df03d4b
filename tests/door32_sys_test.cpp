#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

std::vector<std::string> door32_lines()
{
    return {
        "2", "5", "38400", "Mystic 1.12", "42", "JOHN SMITH", "the DUKE", "100", "45", "1", "3"};
}

scenario_result start_door32(const std::vector<std::string>& lines,
                             std::map<std::string, std::string> beside = {})
{
    beside["DOOR32.SYS"] = dos_lines(lines);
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
        EXPECT_EQ(r.fossil_calls.empty(), c.baud_rate == 0);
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
        EXPECT_EQ(door_session.avatar != 0, c.avatar != 0) << c.line;
        if (c.avatar) { // AVATAR colour codes on the line, and no ANSI ones
            EXPECT_EQ(e.line_output, std::string("\x16\x01\x07", 3));
        }
    }
}

TEST(door32_sys, numbers_that_do_not_parse_keep_their_start_values)
{
    std::vector<std::string> lines = door32_lines();
    lines[4] = "n/a";
    lines[7] = "";
    start_door32(lines);
    EXPECT_EQ(door_session.user_number, 0);
    EXPECT_EQ(door_session.security_level, 0);
}

TEST(door32_sys, ten_lines_are_refused_and_lines_past_eleven_never_read)
{
    std::vector<std::string> lines = door32_lines();
    lines.pop_back();
    scenario_result r = start_door32(lines);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sysop_text, invalid_file_text_for("door32.sys"));

    // Lines a longer DOOR32.SYS adds: a reader that went on would take them.
    lines = lines_count(door32_lines(), 40);
    r = start_door32(lines);
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_EQ(sim().lines_read["DOOR32.SYS"], 11);
    EXPECT_STREQ(door_session.user_name, "John Smith");
}

TEST(door32_sys, every_older_format_beside_it_wins)
{
    const std::vector<std::pair<const char*, std::string>> older = {
        {"DORINFO1.DEF", dos_lines(dorinfo_lines())},
        {"DOOR.SYS", dos_lines({"JOHN SMITH", "2", "2400", "45", "GR"})},
        {"CALLINFO.BBS", dos_lines(lines_count({"JOHN SMITH"}, 31))},
    };
    for (const auto& [name, data] : older) {
        start_door32(door32_lines(), {{name, data}});
        EXPECT_NE(door_session.info_file_type, door_info::door32_sys) << name;
        EXPECT_EQ(sim().offered_line, "") << name;
    }
}

TEST(door32_sys, nothing_is_written_back_but_an_exitinfo_beside_it)
{
    scenario_result r = run_door({{"DOOR32.SYS", dos_lines(door32_lines())}}, charge_minutes(5));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.files_written.empty());

    r = run_door(
        {{"DOOR32.SYS", dos_lines(door32_lines())}, {"EXITINFO.BBS", exitinfo_bytes(1493)}},
        charge_minutes(5));
    EXPECT_EQ(r.files_written, std::vector<std::string>{"EXITINFO.BBS"});
    EXPECT_EQ(r.files.at("DOOR32.SYS").data, dos_lines(door32_lines()));
}
