// CALLINFO.BBS: its fields read at start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

// Widening to 64 bits makes a byte-sized field print as a number, not as a character.
std::string str(int64_t value) { return std::to_string(value); }

// The body is start-up alone. Its results stay in the global door_session after the run, where the
// tests read them until the next start.
scenario_result start_with(const std::vector<std::string>& lines)
{
    return run_scenario(door_scenario({{"CALLINFO.BBS", crlf(lines)}}, [] { door_start(); }));
}

} // namespace

TEST(callinfo_bbs, lines_fill_the_session)
{
    // 30 characters (10 + 1 + 10 + 1 + 8), of which the session keeps 25, each word with a
    // capital: the last word comes down to Abc.
    const std::string thirty = "abcdefghij abcdefghij abcdefgh";
    // `actual` is a function because the field has its value only after the case's own start; a
    // plain value would be taken while the table is built.
    struct line_case {
        const char* name;
        int line;
        std::string value;
        std::function<std::string()> actual;
        std::string expected;
    };
    const line_case cases[] = {
        {"name", 1, "MARY JONES", [] { return std::string(door_session.user_name); }, "Mary Jones"},
        {"location of 30",
         3,
         thirty,
         [] { return std::string(door_session.location); },
         "Abcdefghij Abcdefghij Abc"},
        {"security level", 4, "250", [] { return str(door_session.security_level); }, "250"},
        {"minutes", 5, "45", [] { return str(door_session.time_left); }, "45"},
        {"MONO", 6, "MONO", [] { return str(door_session.ansi); }, "0"},
        {"COLOR", 6, "COLOR", [] { return str(door_session.ansi); }, "1"},
        {"small m", 6, "mono", [] { return str(door_session.ansi); }, "1"},
        {"empty", 6, "", [] { return str(door_session.ansi); }, "1"},
        {"password as typed",
         7,
         "SeCrEt",
         [] { return std::string(door_session.password); },
         "SeCrEt"},
        {"password cut",
         7,
         "ABCDEFGHIJKLMNOPQ",
         [] { return std::string(door_session.password); },
         "ABCDEFGHIJKLMNO"},
        {"home phone",
         17,
         "0113 555 0101",
         [] { return std::string(door_session.home_phone); },
         "0113 555 010"},
        {"screen length", 23, "50", [] { return str(door_session.screen_length); }, "50"},
        {"COM2", 29, "COM2", [] { return str(door_session.port); }, "1"},
        {"COM10 is not COM1", 29, "COM10", [] { return str(door_session.port); }, "9"},
        // Line 28's fifth character is still in the buffer; it must not become the port.
        {"a short port line", 29, "C", [] { return str(door_session.port); }, "0"},
        {"no port", 29, "COM", [] { return str(door_session.port); }, "0"},
        {"speed", 31, "9600", [] { return str(door_session.baud_rate); }, "9600"},
        {"a speed past 16 bits",
         31,
         "115200",
         [] { return str(door_session.baud_rate); },
         "115200"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = start_with(with_line(callinfo_lines(), c.line, c.value));
        // Leaves the whole test on a failure, since the fields of a start that went wrong say
        // nothing.
        ASSERT_EQ(r.exit_code, sim_returned) << r.sysop_text;
        EXPECT_EQ(door_session.info_file_type, door_info::callinfo_bbs);
        EXPECT_EQ(c.actual(), c.expected);
    }
}

TEST(callinfo_bbs, com2_at_2400_is_remote_and_0_on_line_31_is_local)
{
    scenario_result r = start_with(callinfo_lines());
    EXPECT_EQ(door_session.port, 1);
    EXPECT_EQ(door_session.baud_rate, 2400);
    // Must stop the test here: front() on an empty list is undefined.
    ASSERT_FALSE(r.line_calls.empty());
    EXPECT_EQ(r.line_calls.front().port, 1);
    EXPECT_EQ(sim().line_speed, 2400u);

    // Only the speed changes. The port line stays as it was, so it is the 0 alone that keeps the
    // line from being touched.
    r = start_with(with_line(callinfo_lines(), 31, "0"));
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_EQ(door_session.baud_rate, 0);
    EXPECT_TRUE(r.line_calls.empty());
}
