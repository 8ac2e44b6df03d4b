// The sysop's DOS shell: the screen handed over and given back, limits after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "platform/console.h"
#include "platform/screen/screen.h"
#include "tests/board.h"

using namespace doorkit;

namespace {

// The tick at which the sysop's key arrives. The doors below advance to this tick before they
// poll, so that poll is the one that finds Alt-J.
constexpr uint32_t shell_tick = 10;

const std::string shell_wait = "\n\rPlease wait a moment...\n\r";
const std::string shell_back = "\n\r...Thanks for waiting\n\r\n\r";
const std::string sleeping = "User sleeping at keyboard, inactivity timeout...\n\r\n\r";
const char comspec[] = "C:\\COMMAND.COM";

// A command processor that checks the screen it was given, then leaves the screen, the
// console and the directory in a mess, and the caller types meanwhile.
void messy_shell()
{
    const screen_model& screen = console_screen();
    // The shell must start with the full-screen window, the cursor at home and light grey,
    // although the door was writing in 0x1E.
    EXPECT_EQ(std::vector<int>({screen.left,
                                screen.top,
                                screen.right,
                                screen.bottom,
                                screen.column,
                                screen.row,
                                screen.attribute}),
              std::vector<int>({1, 1, 80, 25, 1, 1, door_colour::light_grey}));
    for (const auto& row : screen.cells)
        for (const screen_cell& cell : row)
            ASSERT_TRUE(cell.character == ' ' && cell.attribute == door_colour::light_grey);
    // Thirty lines in a window of 16 rows scroll it, so the cells, window, cursor and attribute
    // all differ from what the door had.
    console_set_window(5, 5, 40, 20);
    console_set_attribute(0x4F);
    for (int i = 0; i < 30; ++i)
        console_put_text("C:\\DOOR> dir\r\n");
    sim().directory = "D:\\GAMES";
    // Put straight into the line's input while the shell has control, so these bytes are still
    // waiting when the door comes back.
    for (char c : std::string("typed during the shell"))
        sim().line_input.push_back(static_cast<uint8_t>(c));
}

// The door writes in its own colour, the caller types ahead, and the sysop either presses
// Alt-J or, for the reference run, the door sends the shell's two texts itself.
scenario shell_scenario(bool shell)
{
    // The flag is captured by value because the door runs after this function has returned.
    scenario scene = door_scenario({{"DORINFO1.DEF", crlf(dorinfo_lines())}}, [shell] {
        door_start();
        door_set_colour(0x1E);
        door_send_string("before the shell");
        sim_advance(5);
        door_kernel(); // the caller's "ab" into the ring
        // The clock stood at 5 for the caller's keys. The other five ticks bring it to 10, when
        // Alt-J is due, so the keys are already in the ring when the shell starts.
        sim_advance(shell_tick - 5);
        if (shell) {
            door_kernel();
            // The "ab" typed before the shell must be gone when the door asks for a key, whether
            // or not COMSPEC was set.
            EXPECT_EQ(door_get_key(false), 0);
            EXPECT_EQ(door_get_key(false), 0);
        } else {
            door_send_string(shell_wait.c_str());
            door_send_string(shell_back.c_str());
        }
        // Written without setting a colour or place again, so it lands wrong if either was not
        // given back.
        door_send_string("after");
    });
    scene.before = [] {
        door_kit_reset();
        door_session.status_line = 1;
    };
    scene.events = {caller_sends(5, "ab")};
    if (shell)
        scene.events.push_back(sysop_presses(shell_tick, door_key::alt_j));
    return scene;
}

// The cell checks end this function at the first difference, so a shifted screen gives one failure
// with its place and not one for each cell.
void expect_same_screen(const screen_model& got, const screen_model& want)
{
    for (int row = 0; row < screen_rows; ++row)
        for (int column = 0; column < screen_columns; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row + 1 << " column " << column + 1);
            ASSERT_EQ(got.cells[row][column].character, want.cells[row][column].character);
            ASSERT_EQ(got.cells[row][column].attribute, want.cells[row][column].attribute);
        }
    EXPECT_EQ(
        std::vector<int>(
            {got.left, got.top, got.right, got.bottom, got.column, got.row, got.attribute}),
        std::vector<int>(
            {want.left, want.top, want.right, want.bottom, want.column, want.row, want.attribute}));
}

} // namespace

TEST(shell, the_door_comes_back_as_it_was_whether_or_not_a_shell_ran)
{
    const scenario_result reference = run_scenario(shell_scenario(false));
    ASSERT_EQ(reference.exit_code, sim_returned);
    // Makes sure the comparison means something: without a status line in the reference, a shell
    // that lost it would go unnoticed.
    ASSERT_EQ(reference.screen.cells[24][69].character, '['); // the status line is up

    struct shell_case {
        const char* name;
        bool comspec_set;
        std::vector<std::string> runs;
    };
    const shell_case cases[] = {
        {"COMSPEC unset: nothing runs", false, {}},
        {"COMSPEC set: it runs", true, {comspec}},
    };
    for (const shell_case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = shell_scenario(true);
        const bool set = c.comspec_set;
        // The old hook is copied into the new one before the assignment replaces it. It has to run
        // first, since it resets the kit.
        scene.before = [set, before = scene.before] {
            before();
            if (set)
                sim().environment["COMSPEC"] = comspec;
            // Set even when COMSPEC is not, so that a command run by mistake would leave its mess
            // on the screen.
            sim().on_run = messy_shell;
        };
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(sim().runs, c.runs);
        // The caller sees the two waiting texts and none of the shell's own output.
        EXPECT_EQ(r.line_output, reference.line_output);
        EXPECT_NE(r.line_output.find(shell_wait + shell_back + "after"), std::string::npos);
        EXPECT_EQ(sim().directory, "C:\\DOOR");
        // What the caller typed during the shell has been taken off the line.
        EXPECT_TRUE(sim().line_input.empty());
        expect_same_screen(r.screen, reference.screen);
    }
}

TEST(shell, the_first_poll_after_the_shell_charges_time_or_ends_an_idle_session)
{
    struct length_case {
        const char* name;
        uint32_t ticks;
        int exit_code;
        int16_t time_left;
        std::string after_shell;
    };
    const length_case cases[] = {
        // Almost three minutes cost one: at most one minute is charged per poll.
        {"3000 ticks", 3000, sim_returned, 59, ""},
        // No warning first: the idle clock ran on through the shell.
        {"3601 ticks", 3601, 4, 60, sleeping},
    };
    for (const length_case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t ticks = c.ticks;
        // The first poll finds Alt-J and runs the shell, and time_left is still 60 when it
        // returns. The second charges the time or ends the session. The third shows that the rest
        // is not charged later: 3000 ticks leave 59, not 58.
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo(60)}}, [] {
            door_start();
            sim_advance(shell_tick);
            door_kernel();
            EXPECT_EQ(door_session.time_left, 60);
            door_kernel();
            door_kernel();
        });
        scene.before = [ticks] {
            door_kit_reset();
            sim().environment["COMSPEC"] = comspec;
            // No program runs: the shell is nothing but time passing on the simulated clock.
            sim().on_run = [ticks] { sim_advance(ticks); };
        };
        scene.events = {sysop_presses(shell_tick, door_key::alt_j)};
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        // The idle message must follow the shell's texts directly, with no warning between them.
        EXPECT_EQ(r.line_output, shell_wait + shell_back + c.after_shell);
        EXPECT_EQ(door_session.time_left, c.time_left);
        // One key press starts one shell, although the door may poll again afterwards.
        EXPECT_EQ(sim().runs.size(), 1u);
    }
}
