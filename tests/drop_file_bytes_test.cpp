// Drop files as today's editors and BBSes leave them: a byte order mark before the first
// line, NUL bytes in a line the kit keeps for the write-back, a Ctrl-Z inside a line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/session/door_session.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

using namespace std::string_literals;

const std::string byte_order_mark = "\xEF\xBB\xBF";

std::string str(int64_t value) { return std::to_string(value); }

struct bom_case {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
    std::function<std::string()> actual;
    std::string expected;
};

} // namespace

TEST(drop_file_bytes, a_byte_order_mark_is_no_part_of_the_first_line)
{
    const bom_case cases[] = {
        {"DORINFO1.DEF: the BBS's name",
         "DORINFO1.DEF",
         dorinfo_lines(),
         [] { return std::string(door_session.system_name); },
         "Vok Bbs"},
        {"DOOR.SYS short form: the caller's name",
         "DOOR.SYS",
         {"JOHN SMITH", "2", "2400", "45", "GR"},
         [] { return std::string(door_session.user_name); },
         "John Smith"},
        {"DOOR.SYS long form: its port line still chooses the form",
         "DOOR.SYS",
         door_sys_long_lines(),
         [] { return str(door_session.info_file_type) + " " + str(door_session.port); },
         "6 1"},
        {"CHAIN.TXT: the user number",
         "CHAIN.TXT",
         chain_lines(),
         [] { return str(door_session.user_number); },
         "17"},
        {"SFDOORS.DAT: the user number",
         "SFDOORS.DAT",
         sfdoors_lines(),
         [] { return str(door_session.user_number); },
         "17"},
        {"CALLINFO.BBS: the caller's name",
         "CALLINFO.BBS",
         callinfo_lines(),
         [] { return std::string(door_session.user_name); },
         "Mary Jones"},
        {"DOOR32.SYS: the comm type",
         "DOOR32.SYS",
         {"1", "5", "2400", "Mystic 1.12", "42", "JOHN SMITH", "JS", "100", "45", "1", "3"},
         [] { return str(door_session.baud_rate); },
         "2400"},
    };
    for (const bom_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = run_door({{c.file, byte_order_mark + crlf(c.lines)}});
        ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
        EXPECT_EQ(r.sysop_text, "");
        EXPECT_EQ(c.actual(), c.expected);
    }

    // Written back, the first line is the caller's name alone.
    const scenario_result r =
        run_door({{"DOOR.SYS", byte_order_mark + crlf({"JOHN SMITH", "2", "2400", "45", "GR"})}});
    EXPECT_EQ(r.files.at("DOOR.SYS").data, crlf({"John Smith", "2", "2400", "45", "G"}));

    // Only the start of the file holds one: anywhere else the bytes are the line's.
    run_door({{"DORINFO1.DEF", crlf(with_line(dorinfo_lines(), 2, byte_order_mark + "JANE"))}});
    EXPECT_EQ(std::string(door_session.sysop_name), byte_order_mark + "jane Sysop");
    // A mark and nothing else is a first line that is empty.
    run_door({{"DORINFO1.DEF", byte_order_mark + "\r\n" + crlf(lines_count(dorinfo_lines(), 11))}});
    EXPECT_EQ(std::string(door_session.system_name), "");
}

TEST(drop_file_bytes, a_kept_line_goes_back_whole_with_its_nul_bytes)
{
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
        int line;
        std::string value, written;
        std::string last; // the file's last line as written back
    } cases[] = {
        {"CHAIN.TXT", "CHAIN.TXT", chain_lines(), 5, "A\0B C"s, "A\0B C"s, "WWIV"},
        {"SFDOORS.DAT, a NUL first",
         "SFDOORS.DAT",
         sfdoors_lines(),
         4,
         "\0JOHN"s,
         "\0JOHN"s,
         "New York, Ny"},
        {"SFDOORS.DAT, NULs alone",
         "SFDOORS.DAT",
         sfdoors_lines(),
         14,
         "\0\0"s,
         "\0\0"s,
         "New York, Ny"},
        {"CHAIN.TXT, cut where a kept line is cut",
         "CHAIN.TXT",
         chain_lines(),
         25,
         "x\0"s + std::string(100, 'w'),
         "x\0"s + std::string(76, 'w'),
         "WWIV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = run_door({{c.file, crlf(with_line(c.lines, c.line, c.value))}});
        ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
        const std::vector<std::string> written = lines_of(r.files.at(c.file).data);
        ASSERT_EQ(written.size(), c.lines.size());
        EXPECT_EQ(written[static_cast<size_t>(c.line - 1)], c.written);
        EXPECT_EQ(written.back(), c.last); // nothing shifted
    }
}

TEST(drop_file_bytes, a_ctrl_z_inside_a_line_ends_nothing)
{
    // A Ctrl-Z in the first line of DORINFO1.DEF once ended the file there: an invalid file.
    scenario_result r = run_door({{"DORINFO1.DEF",
                                   crlf(with_line(dorinfo_lines(),
                                                  1,
                                                  "VOK\x1a"
                                                  "BBS"))}});
    EXPECT_EQ(r.sysop_text, "");
    EXPECT_EQ(std::string(door_session.system_name),
              "Vok\x1a"
              "bbs");
    EXPECT_EQ(door_session.time_left, 45);

    // A kept line goes back with it; a closing Ctrl-Z after the last line still ends the file.
    r = run_door({{"CHAIN.TXT",
                   crlf(with_line(chain_lines(),
                                  22,
                                  "VOK\x1a"
                                  "BBS")) +
                       "\x1a\r\n\x1a"}});
    ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
    const std::vector<std::string> written = lines_of(r.files.at("CHAIN.TXT").data);
    ASSERT_EQ(written.size(), 30u);
    EXPECT_EQ(written[21],
              "VOK\x1a"
              "BBS");

    // So does one right after the last line's text, which needs no line end.
    r = run_door({{"DORINFO1.DEF", crlf(lines_count(dorinfo_lines(), 11)) + "45\x1a"}});
    EXPECT_EQ(r.sysop_text, "");
    EXPECT_EQ(door_session.time_left, 45);
    r = run_door({{"DORINFO1.DEF", crlf(lines_count(dorinfo_lines(), 11)) + "\x1a\r\n"}});
    EXPECT_EQ(r.sysop_text, invalid_file_text_for("DORINFO1.DEF"));
}
