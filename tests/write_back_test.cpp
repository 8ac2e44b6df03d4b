// Drop files written back at the end, and what happens when one cannot be replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/session/door_session.h"
#include "platform/dos.h"
#include "tests/drop_files.h"

using namespace doorkit;

// A drop file that cannot be replaced stays as the BBS wrote it, and the session still ends
// as it would have: the line released, the exit code kept.
TEST(write_back, a_file_that_cannot_be_replaced_is_left_and_the_end_goes_on)
{
    struct format_case {
        const char* name;
        std::vector<std::string> lines;
    };
    std::vector<std::string> chain(30, "0");
    chain[19] = "2400";
    chain[20] = "2";
    chain[15] = "1800"; // time to spare, so no poll ends the session first
    std::vector<std::string> sfdoors(32, "0");
    sfdoors[4] = "2400";
    sfdoors[5] = "2";
    sfdoors[6] = "30";
    const format_case cases[] = {
        {"DOOR.SYS", {"JOHN SMITH", "2", "2400", "45", "GR"}},
        {"CHAIN.TXT", chain},
        {"SFDOORS.DAT", sfdoors},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = crlf(c.lines);
        const std::string name = c.name;
        const scenario_result r = run_scenario(door_scenario({{c.name, before}}, [name] {
            door_start();
            charge_minutes(5)();
            // Every handle taken: the replacement cannot even be opened.
            while (dos_open(name.c_str(), dos_open_mode::read_binary) != dos_no_handle) {
            }
            door_shutdown(3, 1);
        }));
        EXPECT_EQ(r.exit_code, 3);
        EXPECT_TRUE(r.files_written.empty());
        EXPECT_EQ(r.files.at(c.name).data, before);
        EXPECT_NE(r.sysop_text.find("could not be written back"), std::string::npos)
            << r.sysop_text;
        ASSERT_GE(r.line_calls.size(), 2u);
        EXPECT_EQ(r.line_calls[r.line_calls.size() - 2].op, sim_line_op::lower_dtr);
        EXPECT_EQ(r.line_calls.back().op, sim_line_op::deinitialise);
        EXPECT_EQ(r.screen.bottom, 25);
    }
}
