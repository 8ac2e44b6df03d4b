// The session's end: the line released or hung up, the exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "platform/console.h"
#include "tests/board.h"

using namespace doorkit;

namespace {

// Plays a door session to its end inside the simulated platform and checks what door_shutdown
// leaves behind. Each test gives door_scenario a set of drop files and a body, run_scenario plays
// the body and captures the exit, and the returned result is compared afterwards. The body must
// call door_start before door_shutdown, so that there is a line and a window to put back. The
// helper here keeps only the two line-closing operations, in the order they were made, so opening
// and sending calls do not disturb the comparison.
std::vector<sim_line_op> functions_after_start(const scenario_result& r)
{
    std::vector<sim_line_op> functions;
    for (const sim_line_call& call : r.line_calls)
        if (call.op == sim_line_op::deinitialise || call.op == sim_line_op::lower_dtr)
            functions.push_back(call.op);
    return functions;
}

} // namespace

TEST(shutdown, line_handling_follows_the_session_kind_and_the_hang_up)
{
    // exit_code is what the door passes in and status is what the run reports; they differ only
    // where the code needs more than 8 bits.
    struct end_case {
        const char* name;
        bool local;
        int16_t exit_code;
        uint8_t hang_up;
        std::vector<sim_line_op> functions;
        int status;
    };
    // 0x105 is 261, and 261 - 256 leaves status 5. The local rows ask for a hang-up and still
    // expect no line operation.
    const end_case cases[] = {
        {"normal end", false, 0, 0, {sim_line_op::deinitialise}, 0},
        {"carrier lost", false, 1, 0, {sim_line_op::deinitialise}, 1},
        {"sysop hang-up", false, 2, 1, {sim_line_op::lower_dtr, sim_line_op::deinitialise}, 2},
        {"time up", false, 3, 0, {sim_line_op::deinitialise}, 3},
        {"inactivity", false, 4, 1, {sim_line_op::lower_dtr, sim_line_op::deinitialise}, 4},
        {"drop to BBS", false, 5, 0, {sim_line_op::deinitialise}, 5},
        {"low 8 bits", false, 0x105, 0, {sim_line_op::deinitialise}, 5},
        {"local inactivity", true, 4, 1, {}, 4},
        {"local hang-up", true, 2, 1, {}, 2},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = dorinfo_lines();
        if (c.local)
            lines[4] = "0 BAUD";
        const int16_t code = c.exit_code;
        const uint8_t hang_up = c.hang_up;
        const scenario_result r =
            run_scenario(door_scenario({{"DORINFO1.DEF", crlf(lines)}}, [code, hang_up] {
                // Coloured text goes out first, so the blank cells and attribute 7 checked below
                // can only come from the shutdown.
                door_start();
                door_set_colour(0x1E);
                door_send_string("bye");
                door_shutdown(code, hang_up);
            }));
        EXPECT_EQ(r.exit_code, c.status);
        EXPECT_EQ(functions_after_start(r), c.functions);
        if (!c.functions.empty()) {
            // Checked on the unfiltered list: a transmit after the release would not show in
            // functions_after_start.
            EXPECT_EQ(r.line_calls.back().op, sim_line_op::deinitialise);
            EXPECT_EQ(r.line_calls.back().port, 1);
        }
        if (c.hang_up && !c.local) {
            EXPECT_FALSE(sim().dtr);
        }
        EXPECT_TRUE(r.files_written.empty()); // DORINFO1.DEF is never written back
        // The whole screen is the window again, in attribute 7, cleared.
        EXPECT_EQ((std::vector<int>{r.screen.left, r.screen.top, r.screen.right, r.screen.bottom}),
                  (std::vector<int>{1, 1, 80, 25}));
        EXPECT_EQ(r.screen.attribute, door_colour::light_grey);
        EXPECT_EQ(r.screen.cells[0][0].character, ' ');
        EXPECT_EQ(r.screen.cells[0][0].attribute, door_colour::light_grey);
        EXPECT_EQ(r.screen.column, 1);
        EXPECT_EQ(r.screen.row, 1);
    }
}

TEST(shutdown, exitinfo_is_written_in_place_and_never_created)
{
    const std::string dorinfo = crlf(dorinfo_lines());
    // Removed between start-up and the end: nothing may bring it back.
    const scenario_result r = run_scenario(
        door_scenario({{"DORINFO1.DEF", dorinfo}, {"EXITINFO.BBS", exitinfo_bytes(1493)}}, [] {
            door_start();
            // Erased only after start-up has had its chance to read the file, so only the shutdown
            // could bring it back.
            sim().files.erase("EXITINFO.BBS");
            door_shutdown(0, 0);
        }));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.files.count("EXITINFO.BBS"), 0u);
}

TEST(shutdown, without_clear_on_exit_the_screen_stays)
{
    const scenario_result r =
        run_scenario(door_scenario({{"DORINFO1.DEF", crlf(dorinfo_lines())}}, [] {
            door_start();
            door_send_string("last words");
            // Set after door_start and before door_shutdown, which is when the flag has to count.
            door_session.clear_on_exit = 0;
            door_shutdown(0, 0);
        }));
    // Ten characters of text and the closing NUL.
    char text[11];
    screen_row_text(r.screen, 1, 1, 10, text);
    EXPECT_STREQ(text, "last words");
    // Start-up shrinks the window to leave the status rows out; the full height returns even when
    // nothing is cleared.
    EXPECT_EQ(r.screen.bottom, 25);
}
