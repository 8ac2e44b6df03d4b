// CHAIN.TXT: read at start-up and written back at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

std::string chain_file(const std::vector<std::string>& lines) { return crlf(lines); }

// at() throws if the run left no CHAIN.TXT, which fails the test instead of comparing an empty
// file.
std::vector<std::string> written_lines(const scenario_result& r)
{
    return lines_of(r.files.at("CHAIN.TXT").data);
}

// Takes characters as numbers too: a gender of 'F' becomes "70", on both sides of a comparison.
std::string str(int64_t value) { return std::to_string(value); }

// Every field CHAIN.TXT fills, as text, to compare two sessions.
std::vector<std::string> chain_fields()
{
    // A reference to the one global session, which the next run overwrites. The fields are copied
    // into strings, so a list taken after one run can be compared with a later one.
    const door_session_record& s = door_session;
    std::vector<std::string> fields = {
        str(s.user_number),
        s.alias,
        s.user_name,
        s.callsign,
        str(s.gender),
        s.last_date,
        str(s.screen_width),
        str(s.screen_length),
        str(s.security_level),
        str(kit.chain_flag_12),
        str(kit.chain_flag_13),
        str(s.ansi),
        str(s.time_left),
        str(s.baud_rate),
        str(s.port),
        s.password,
    };
    // The lines carried verbatim count as well; a field added to the session for CHAIN.TXT belongs
    // in this list, or the round trip below won't notice its loss.
    for (const char* slot : s.carried.raw_lines)
        fields.push_back(slot);
    return fields;
}

} // namespace

// The second run reads what the first one wrote. The files compared are the two outputs, not the
// input, because the first pass already brings values into range: a width of 132 goes back as 127.
TEST(chain_txt, what_the_kit_writes_reads_as_the_same_session)
{
    std::vector<std::string> lines = chain_lines();
    lines[5] = "";       // no gender
    lines[7] = "1/2/95"; // a short date
    lines[8] = "132";    // wider than a signed byte holds
    // 666 whole minutes, written as 39960.00, which reads as 666 again; from then on nothing more
    // is lost.
    lines[15] = "    40000.00";
    const scenario_result first = run_door({{"CHAIN.TXT", chain_file(lines)}});
    ASSERT_EQ(first.exit_code, 0) << first.sysop_text;
    // Taken before the second run, which fills the same session anew.
    const std::vector<std::string> read_first = chain_fields();
    const scenario_result second = run_door({{"CHAIN.TXT", first.files.at("CHAIN.TXT").data}});
    ASSERT_EQ(second.exit_code, 0) << second.sysop_text;
    EXPECT_EQ(chain_fields(), read_first);
    EXPECT_EQ(second.files.at("CHAIN.TXT").data, first.files.at("CHAIN.TXT").data);
}

TEST(chain_txt, lines_read_and_go_back)
{
    // Longer than the fields it is tried on, so that the cut shows.
    const std::string long_text(300, 'w');
    // `expected` is the value in the session and `written` the line in the file. They differ where
    // the kit converts: a security level of 65535 stays so in the session but goes back as -1, the
    // same 16 bits read as signed.
    struct line_case {
        const char* name;
        int line;
        std::string value;
        std::function<std::string()> actual;
        std::string expected;
        std::string written; // the line as written back
    };
    // Each case changes one line of a good file. Numbers kept in a signed byte stop at its ends:
    // 132 becomes 127, -200 becomes -128, and ANSI 256 becomes 127 and so stays on. Seconds become
    // whole minutes: 40000 / 60 gives 666, and 666 * 60 goes back as 39960.00. Port 10 is 9 in the
    // session and 10 again in the file. The verbatim lines keep a line end in the session, so 78
    // characters of text are followed by a newline there.
    const line_case cases[] = {
        {"names capitalised",
         3,
         "JOHN SMITH",
         [] { return std::string(door_session.user_name); },
         "John Smith",
         "John Smith"},
        {"call sign",
         4,
         "KA1XYZ",
         [] { return std::string(door_session.callsign); },
         "Ka1xyz",
         "Ka1xyz"},
        {"a long alias cut to its field",
         2,
         long_text,
         [] { return std::string(door_session.alias); },
         "W" + std::string(34, 'w'),
         "W" + std::string(34, 'w')},
        {"password as typed",
         23,
         "SeCrEt",
         [] { return std::string(door_session.password); },
         "SeCrEt",
         "SeCrEt"},
        {"password cut to its field",
         23,
         "ABCDEFGHIJKLMNOPQRS",
         [] { return std::string(door_session.password); },
         "ABCDEFGHIJKLMNO",
         "ABCDEFGHIJKLMNO"},
        {"gender", 6, "FEMALE", [] { return str(door_session.gender); }, str('F'), "F"},
        {"no gender", 6, "", [] { return str(door_session.gender); }, "0", ""},
        {"a date cut to 8",
         8,
         "01/31/1995",
         [] { return std::string(door_session.last_date); },
         "01/31/19",
         "01/31/19"},
        {"a short date",
         8,
         "1/2/95",
         [] { return std::string(door_session.last_date); },
         "1/2/95",
         "1/2/95"},
        {"screen width", 9, "80", [] { return str(door_session.screen_width); }, "80", "80"},
        {"a width of 132 stays wide",
         9,
         "132",
         [] { return str(door_session.screen_width); },
         "127",
         "127"},
        {"a width below the range",
         9,
         "-200",
         [] { return str(door_session.screen_width); },
         "-128",
         "-128"},
        {"no ANSI", 14, "0", [] { return str(door_session.ansi); }, "0", "0"},
        {"ANSI 256 stays on", 14, "256", [] { return str(door_session.ansi); }, "127", "127"},
        {"ANSI -1", 14, "-1", [] { return str(int8_t(door_session.ansi)); }, "-1", "-1"},
        {"security level",
         11,
         "65535",
         [] { return str(door_session.security_level); },
         "65535",
         "-1"},
        {"flag 12 carried", 12, "7", [] { return str(kit.chain_flag_12); }, "7", "7"},
        {"flag 13 carried", 13, "-3", [] { return str(kit.chain_flag_13); }, "-3", "-3"},
        {"line 15 is the kit's", 15, "9", [] { return str(door_session.baud_rate); }, "2400", "1"},
        {"seconds truncated to minutes",
         16,
         "    3659.00",
         [] { return str(door_session.time_left); },
         "60",
         "    3600.00"},
        {"plain seconds",
         16,
         "3600",
         [] { return str(door_session.time_left); },
         "60",
         "    3600.00"},
        {"seconds beyond 16 bits",
         16,
         "    40000.00",
         [] { return str(door_session.time_left); },
         "666",
         "    39960.00"},
        {"no seconds", 16, "none", [] { return str(door_session.time_left); }, "0", "    0.00"},
        {"38400 baud", 20, "38400", [] { return str(door_session.baud_rate); }, "38400", "38400"},
        {"port 10", 21, "10", [] { return str(door_session.port); }, "9", "10"},
        {"verbatim with blanks",
         22,
         "  VOK BBS  ",
         [] { return std::string(door_session.carried.raw_lines[6]); },
         "  VOK BBS  \n",
         "  VOK BBS  "},
        {"verbatim cut",
         25,
         long_text,
         [] { return std::string(door_session.carried.raw_lines[7]); },
         std::string(78, 'w') + "\n",
         std::string(78, 'w')},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        // run_door takes the door through to its end, which is when the file is written back; a
        // start alone would only show the reading.
        const scenario_result r =
            run_door({{"CHAIN.TXT", chain_file(with_line(chain_lines(), c.line, c.value))}});
        // No time left ends the session at start-up's first poll; the file still goes back.
        ASSERT_EQ(r.exit_code, door_session.time_left < 1 ? 3 : 0) << r.sysop_text;
        EXPECT_EQ(c.actual(), c.expected);
        const std::vector<std::string> written = written_lines(r);
        // Has to stop the test, as the indexes below reach up to 29.
        ASSERT_EQ(written.size(), 30u);
        // Cases number lines from 1, as the file's format does; the vector counts from 0.
        EXPECT_EQ(written[static_cast<size_t>(c.line - 1)], c.written);
        EXPECT_EQ(written[29], "WWIV"); // nothing shifted
    }
}

TEST(chain_txt, the_line_comes_from_lines_20_and_21)
{
    struct line_case {
        const char* speed;
        const char* port;
        unsigned baud_rate;
        std::vector<std::string> written; // lines 15, 20, 21
        bool fossil;
    };
    const line_case cases[] = {
        {"KB", "0", 0, {"0", "KB", "0"}, false},
        {"KB", "2", 0, {"0", "KB", "2"}, false},
        {"2400", "2", 2400, {"1", "2400", "2"}, true},
        {"115200", "2", 115200, {"1", "115200", "2"}, true},
        {"28800", "2", 28800, {"1", "28800", "2"}, true},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.speed);
        // Both lines change in the same copy, so the second step starts from the result of the
        // first.
        std::vector<std::string> lines = with_line(chain_lines(), 20, c.speed);
        lines = with_line(lines, 21, c.port);
        const scenario_result r = run_door({{"CHAIN.TXT", chain_file(lines)}});
        ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
        EXPECT_EQ(door_session.baud_rate, c.baud_rate);
        EXPECT_EQ(!r.line_calls.empty(), c.fossil);
        // A local case has no call to look at. The file's port 2 is 1 here, since the line calls
        // count from 0.
        if (c.fossil) {
            EXPECT_EQ(r.line_calls.front().port, 1);
        }
        const std::vector<std::string> written = written_lines(r);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<std::string>{written[14], written[19], written[20]}), c.written);
    }
}

// Time passes from seconds to minutes, loses what the door charges, and returns as seconds.
TEST(chain_txt, minutes_charged_are_written_as_seconds)
{
    struct time_case {
        const char* seconds;
        int16_t charged;
        std::string written;
    };
    // 900 seconds are 15 minutes; less 5 charged, 10 remain, written as 600.00. With nothing
    // charged, 32767 still shrinks to 32760, as the odd 7 seconds don't make a minute.
    const time_case cases[] = {
        {"900", 5, "    600.00"},
        {"    2700.00", 0, "    2700.00"},
        {"36000", 0, "    36000.00"}, // 600 minutes: above what 16 bits of seconds hold
        {"32767", 0, "    32760.00"},
    };
    for (const time_case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const scenario_result r =
            run_door({{"CHAIN.TXT", chain_file(with_line(chain_lines(), 16, c.seconds))}},
                     charge_minutes(c.charged));
        // Compared as text, so the four leading blanks and the two decimals are part of what must
        // match.
        EXPECT_EQ(written_lines(r)[15], c.written);
    }
}
