// SFDOORS.DAT: read at start-up and written back at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

std::string str(int64_t value) { return std::to_string(value); }

std::vector<std::string> written_lines(const scenario_result& r)
{
    return lines_of(r.files.at("SFDOORS.DAT").data);
}

// Every field SFDOORS.DAT fills, as text, to compare two sessions.
std::vector<std::string> sfdoors_fields()
{
    // Reads the global session that the last run left behind, so the result must be taken before
    // another run replaces it.
    const door_session_record& s = door_session;
    std::vector<std::string> fields = {
        str(s.user_number),
        s.user_name,
        s.password,
        str(s.baud_rate),
        str(s.port),
        str(s.time_left),
        str(s.ansi),
        str(s.security_level),
        str(s.uploads),
        str(s.downloads),
        str(s.sn_flag),
        str(s.carried.sfdoors_flag_21),
        str(s.today_kb),
        str(s.upload_kb),
        str(s.download_kb),
        s.home_phone,
        s.location,
    };
    for (const char* slot : s.carried.raw_lines)
        fields.push_back(slot);
    return fields;
}

} // namespace

// The match is exact: other case, a trailing blank, a longer word or an empty line all count as
// true. What is written back is the flag and not the word, so "false" returns as "TRUE".
TEST(sfdoors_dat, the_three_flags_are_false_only_for_false)
{
    struct flag_case {
        const char* word;
        uint8_t flag;
        const char* written;
    };
    const flag_case cases[] = {
        {"FALSE", 0, "FALSE"},
        {"TRUE", 1, "TRUE"},
        {"False", 1, "TRUE"},
        {"false", 1, "TRUE"},
        {"", 1, "TRUE"},
        {"FALSE ", 1, "TRUE"},
        {"FALSEHOOD", 1, "TRUE"},
    };
    for (const flag_case& c : cases) {
        // The lines count from 1, as in the file, and one of the three is changed at a time.
        for (const int line : {10, 17, 21}) {
            SCOPED_TRACE(testing::Message() << "line " << line << " \"" << c.word << "\"");
            const scenario_result r =
                run_door({{"SFDOORS.DAT", crlf(with_line(sfdoors_lines(), line, c.word))}});
            ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
            // The session outlives the run, so the flag that belongs to the changed line can be
            // read from it here.
            const uint8_t flag = line == 10   ? door_session.ansi
                                 : line == 17 ? door_session.sn_flag
                                              : door_session.carried.sfdoors_flag_21;
            EXPECT_EQ(flag, c.flag);
            EXPECT_EQ(written_lines(r)[static_cast<size_t>(line - 1)], c.written);
        }
    }
}

// The first run turns a file into the kit's own form, which may differ from what was read. The
// second run reads that form, and both its session and its file must be the same as the first's.
TEST(sfdoors_dat, what_the_kit_writes_reads_as_the_same_session)
{
    std::vector<std::string> lines = sfdoors_lines();
    lines[5] = "0";     // COM0
    lines[9] = "false"; // a flag the kit writes as TRUE
    lines[16] = "TRUE";
    lines[20] = "FALSE";
    const scenario_result first = run_door({{"SFDOORS.DAT", crlf(lines)}});
    ASSERT_EQ(first.exit_code, 0) << first.sysop_text;
    // Kept as a copy now, because the second run fills the same global session.
    const std::vector<std::string> read_first = sfdoors_fields();
    const scenario_result second = run_door({{"SFDOORS.DAT", first.files.at("SFDOORS.DAT").data}});
    ASSERT_EQ(second.exit_code, 0) << second.sysop_text;
    EXPECT_EQ(sfdoors_fields(), read_first);
    EXPECT_EQ(second.files.at("SFDOORS.DAT").data, first.files.at("SFDOORS.DAT").data);
}

TEST(sfdoors_dat, lines_read_and_go_back)
{
    const std::string forty = "abcdefghij abcdefghij abcdefghij abcdefghi";
    // One changed line, the value the session must then hold and the line that must be written.
    // The last two can differ: a port is held one lower than in the file, so "10" is held as 9 and
    // written as "10".
    struct line_case {
        const char* name;
        int line;
        std::string value;
        // A function and not a value, because the table is built before the run that fills the
        // session.
        std::function<std::string()> actual;
        std::string expected;
        std::string written;
    };
    // An empty port is taken as port 1, so it is held as 0 and written as "1". Names and places
    // get a capital at each word while the password keeps its case. Text too long for its field is
    // cut, the password at 15 characters and the phone at 12, and the cut text is what goes back.
    // The two rates do not fit a signed 16-bit number. Verbatim lines are held with their line
    // end, hence the "\n" in the expected value and none in the written line.
    const line_case cases[] = {
        {"port 0 is COM0", 6, "0", [] { return str(door_session.port); }, "-1", "0"},
        {"port 1", 6, "1", [] { return str(door_session.port); }, "0", "1"},
        {"port 10 is not COM1", 6, "10", [] { return str(door_session.port); }, "9", "10"},
        {"no port", 6, "", [] { return str(door_session.port); }, "0", "1"},
        {"38400 baud", 5, "38400", [] { return str(door_session.baud_rate); }, "38400", "38400"},
        {"115200 baud",
         5,
         "115200",
         [] { return str(door_session.baud_rate); },
         "115200",
         "115200"},
        {"a name of 40 characters",
         2,
         forty,
         [] { return std::string(door_session.user_name); },
         "Abcdefghij Abcdefghij Abcdefghij Ab",
         "Abcdefghij Abcdefghij Abcdefghij Ab"},
        {"password as typed",
         3,
         "MiXeD cAsE",
         [] { return std::string(door_session.password); },
         "MiXeD cAsE",
         "MiXeD cAsE"},
        {"password cut to its field",
         3,
         "ABCDEFGHIJKLMNOPQ",
         [] { return std::string(door_session.password); },
         "ABCDEFGHIJKLMNO",
         "ABCDEFGHIJKLMNO"},
        {"location",
         32,
         "NEW YORK, NY",
         [] { return std::string(door_session.location); },
         "New York, Ny",
         "New York, Ny"},
        {"home phone cut",
         31,
         "0113 555 0101",
         [] { return std::string(door_session.home_phone); },
         "0113 555 010",
         "0113 555 010"},
        {"uploads", 12, "-4", [] { return str(door_session.uploads); }, "-4", "-4"},
        {"kilobytes today", 28, "77", [] { return str(door_session.today_kb); }, "77", "77"},
        {"verbatim blanks kept",
         16,
         "  0  ",
         [] { return std::string(door_session.carried.raw_lines[3]); },
         "  0  \n",
         "  0  "},
        {"verbatim slot 13",
         8,
         "43200",
         [] { return std::string(door_session.carried.raw_lines[13]); },
         "43200\n",
         "43200"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r =
            run_door({{"SFDOORS.DAT", crlf(with_line(sfdoors_lines(), c.line, c.value))}});
        ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
        // Checked against the session itself, so a line that is merely copied through does not
        // pass for one that was read.
        EXPECT_EQ(c.actual(), c.expected);
        const std::vector<std::string> written = written_lines(r);
        // Stops the test before the indexing below could run past a short file.
        ASSERT_EQ(written.size(), 32u);
        EXPECT_EQ(written[static_cast<size_t>(c.line - 1)], c.written);
        // The last line is checked in every case: a value that added or swallowed a line further
        // up would shift it.
        EXPECT_EQ(written[31], c.line == 32 ? c.written : "New York, Ny");
    }
}
