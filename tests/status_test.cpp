// The sysop's status line and its help page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "kit/supervisor/door_status.h"
#include "platform/console.h"
#include "tests/board.h"

using namespace doorkit;

namespace {

// Draws the sysop's status rows on a simulated console and checks them cell by cell. Expected rows
// are built by laying values over two fixed texts with overlay; the actual ones are read back
// through row_of, attributes_of and field. Apart from the test that keeps the page off, scenarios
// come from status_scenario, which resets the kit and switches the status line on before the body
// runs. Within a body, timed and hotkey tests first move the clock with sim_advance and then poll
// with door_kernel, because the poll is what picks up a key or a due refresh.
const std::string fixed_24 =
    "                                                                     [Line: 1]  ";
// The gaps hold the values: "Security:" ends in column 9 and its number starts in column 11,
// "Time:" ends in column 22 and the minutes start in column 24. Flags go into the blank stretch
// from column 35 on.
const std::string fixed_25 =
    "Security:        Time:                                               [F9]=Help  ";
// Padded to 80 characters because it is compared with a whole row; remains of the normal page
// behind the text would make that comparison fail.
const std::string help_line =
    "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS            ";

// Rows count from 1 as on the console, so row 24 reads cells[23]. Blanks are kept, which is why
// expected rows need their full width.
std::string row_of(const screen_model& screen, int row)
{
    std::string text;
    for (const screen_cell& cell : screen.cells[row - 1])
        text += static_cast<char>(cell.character);
    return text;
}

// A row's attributes, one letter a cell: s the status colour, A the alert, ? anything else.
std::string attributes_of(const screen_model& screen, int row)
{
    // The alert is this same colour passed through door_colour::blinking. A cell still in the
    // door's own colour gives '?', so a comparison with 80 times 's' also finds cells that were
    // never painted.
    constexpr uint8_t status = door_colour::on(door_colour::black, door_colour::light_grey);
    std::string text;
    for (const screen_cell& cell : screen.cells[row - 1])
        text += cell.attribute == status                          ? 's'
                : cell.attribute == door_colour::blinking(status) ? 'A'
                                                                  : '?';
    return text;
}

// Writes over the row without shifting what follows: overlay(fixed_25, 11, "100") replaces indexes
// 10 to 12. The column counts from 1 and must point into the row; text running past the end would
// lengthen it. The row is taken by value, so the shared constants stay unchanged and calls can be
// nested.
std::string overlay(std::string row, int column, const std::string& text)
{
    row.replace(static_cast<size_t>(column - 1), text.size(), text);
    return row;
}

// The column counts from 1: column 24 with a count of 7 takes indexes 23 to 29, such as "45 mins".
// A count wider than the text checks the blanks behind it as well.
std::string field(const screen_model& screen, int column, int row, int count)
{
    return row_of(screen, row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(count));
}

// A door that asks for the status line, as the application does before it starts the kit.
scenario status_scenario(std::map<std::string, std::string> files, std::function<void()> body)
{
    scenario scene = door_scenario(std::move(files), std::move(body));
    // Takes the place of any hook door_scenario has set. The reset comes first so that it cannot
    // undo the flag.
    scene.before = [] {
        door_kit_reset();
        door_session.status_line = 1;
    };
    return scene;
}

// A full draw has to write all 160 cells to get rid of this. A skipped cell shows '#' in row_of
// and '?' in attributes_of, where a leftover from an earlier correct draw would pass unnoticed.
void fill_status_rows_with_junk()
{
    for (int row = 24; row <= 25; ++row)
        for (screen_cell& cell : console_screen().cells[row - 1])
            cell = screen_cell{'#', 0x1F};
}

} // namespace

// No poll follows door_start, so the start itself has to draw the page. The local caller has speed
// 0 and no ANSI, which must leave columns 40 to 45 blank.
TEST(status_line, start_up_draws_the_normal_page_with_each_field_at_its_column)
{
    struct page_case {
        const char* name;
        std::string dorinfo;
        std::string row_24, row_25;
    };
    const std::string all_lines = crlf(dorinfo_lines());
    const page_case cases[] = {
        {"remote ANSI caller",
         all_lines,
         overlay(fixed_24, 1, "John Smith of Leeds, Uk at 2400 baud"),
         overlay(overlay(overlay(fixed_25, 11, "100"), 24, "45 mins"), 40, "[ANSI]")},
        {"local plain session",
         plain_dorinfo(7, "0 BAUD"),
         overlay(fixed_24, 1, "John Smith of Leeds, Uk at 0 baud"),
         overlay(overlay(fixed_25, 11, "100"), 24, "7 mins")},
    };
    for (const page_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r =
            run_scenario(status_scenario({{"DORINFO1.DEF", c.dorinfo}}, [] { door_start(); }));
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(row_of(r.screen, 24), c.row_24);
        EXPECT_EQ(row_of(r.screen, 25), c.row_25);
        EXPECT_EQ(attributes_of(r.screen, 24), std::string(80, 's'));
        EXPECT_EQ(attributes_of(r.screen, 25), std::string(80, 's'));
        // Nothing scrolled: the door's window is still blank.
        EXPECT_EQ(row_of(r.screen, 23), std::string(80, ' '));
        EXPECT_EQ(r.line_output.find("baud"), std::string::npos); // never sent to the caller
    }
}

// Each flag has a fixed place: [SN] at column 35, [ANSI] at 40, [AVT] at 47 and [Want-Chat] at 57
// of row 25, [Keyboard] at 58 of row 24. The last two are alerts, so exactly their 11 and 10 cells
// blink. [Keyboard] appears when remote_keyboard is 0, the reverse of the others.
TEST(status_line, the_full_draw_shows_flags_and_alerts_only_when_set)
{
    struct flag_case {
        const char* name;
        std::function<void()> set;
        std::string row_24, row_25;
        std::string attributes_24, attributes_25;
    };
    const std::string name_24 = overlay(fixed_24, 1, "John Smith of Leeds, Uk at 2400 baud");
    // The plain drop file gives 60 minutes and no ANSI, so single flags can be laid over this row.
    const std::string base_25 = overlay(overlay(fixed_25, 11, "100"), 24, "60 mins");
    const std::string plain(80, 's');
    const flag_case cases[] = {
        {"no flags", [] {}, name_24, base_25, plain, plain},
        {"SN",
         [] { door_session.sn_flag = 1; },
         name_24,
         overlay(base_25, 35, "[SN]"),
         plain,
         plain},
        {"AVATAR",
         [] { door_session.avatar = 1; },
         name_24,
         overlay(base_25, 47, "[AVT]"),
         plain,
         plain},
        {"wants chat",
         [] { door_session.wants_chat = 1; },
         name_24,
         overlay(base_25, 57, "[Want-Chat]"),
         plain,
         overlay(plain, 57, std::string(11, 'A'))},
        {"keyboard off",
         [] { door_session.remote_keyboard = 0; },
         overlay(name_24, 58, "[Keyboard]"),
         base_25,
         overlay(plain, 58, std::string(10, 'A')),
         plain},
        {"everything, with a name line that covers [Line: 1]",
         [] {
             // The name line takes 35 + 4 + 25 + 13 = 77 characters, so it covers [Line: 1] except
             // for the closing bracket in column 78. [Keyboard] has to win over the name in
             // columns 58 to 67. On row 25 "1440 mins" ends in column 32, leaving two blanks
             // before [SN].
             door_session.sn_flag = door_session.ansi = door_session.avatar = 1;
             door_session.wants_chat = 1;
             door_session.remote_keyboard = 0;
             door_session.security_level = 65535;
             door_session.status_minutes = 1440;
             std::snprintf(door_session.user_name,
                           sizeof door_session.user_name,
                           "%s",
                           std::string(35, 'N').c_str());
             std::snprintf(door_session.location,
                           sizeof door_session.location,
                           "%s",
                           std::string(25, 'L').c_str());
         },
         overlay(overlay(fixed_24,
                         1,
                         std::string(35, 'N') + " of " + std::string(25, 'L') + " at 2400 baud"),
                 58,
                 "[Keyboard]"),
         overlay(overlay(overlay(overlay(overlay(overlay(fixed_25, 11, "65535"), 24, "1440 mins"),
                                         35,
                                         "[SN]"),
                                 40,
                                 "[ANSI]"),
                         47,
                         "[AVT]"),
                 57,
                 "[Want-Chat]"),
         overlay(plain, 58, std::string(10, 'A')),
         overlay(plain, 57, std::string(11, 'A'))},
        // Today's hosts write 115200: the longest name line then still ends in column 79.
        {"a speed of six digits beside the longest name and location",
         [] {
             // Here the sum is 35 + 4 + 25 + 15 = 79, so the closing bracket of [Line: 1] is
             // covered too and only column 80 stays blank.
             door_session.baud_rate = 115200;
             std::snprintf(door_session.user_name,
                           sizeof door_session.user_name,
                           "%s",
                           std::string(35, 'N').c_str());
             std::snprintf(door_session.location,
                           sizeof door_session.location,
                           "%s",
                           std::string(25, 'L').c_str());
         },
         overlay(
             fixed_24, 1, std::string(35, 'N') + " of " + std::string(25, 'L') + " at 115200 baud"),
         base_25,
         plain,
         plain},
        // The widest speed the record holds runs past row 24; row 25 is drawn after it.
        {"a speed of ten digits",
         [] {
             // The text is now 35 + 4 + 25 + 19 = 83 characters. Row 24 keeps 80, ending in the b
             // of "baud", and the other three must not survive at the start of "Security:".
             door_session.baud_rate = 4294967295u;
             std::snprintf(door_session.user_name,
                           sizeof door_session.user_name,
                           "%s",
                           std::string(35, 'N').c_str());
             std::snprintf(door_session.location,
                           sizeof door_session.location,
                           "%s",
                           std::string(25, 'L').c_str());
         },
         (std::string(35, 'N') + " of " + std::string(25, 'L') + " at 4294967295 baud")
             .substr(0, 80),
         base_25,
         plain,
         plain},
    };
    for (const flag_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> set = c.set;
        const scenario_result r =
            run_scenario(status_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [set] {
                // The order matters: door_start fills the session from the drop file, so the
                // case's values go in after it, and the junk comes last so that only the draw
                // under test can clean the rows.
                door_start();
                set();
                fill_status_rows_with_junk();
                door_status_line();
            }));
        EXPECT_EQ(row_of(r.screen, 24), c.row_24);
        EXPECT_EQ(row_of(r.screen, 25), c.row_25);
        EXPECT_EQ(attributes_of(r.screen, 24), c.attributes_24);
        EXPECT_EQ(attributes_of(r.screen, 25), c.attributes_25);
    }
}

// Uses door_scenario directly, so this test does not set status_line. The full draw, the refresh
// and the poll must each leave both rows blank.
TEST(status_line, nothing_is_drawn_while_the_normal_page_is_off)
{
    const scenario_result r = run_scenario(door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        door_status_line();
        door_status_refresh();
        door_kernel();
    }));
    EXPECT_EQ(row_of(r.screen, 24), std::string(80, ' '));
    EXPECT_EQ(row_of(r.screen, 25), std::string(80, ' '));
}

// Two checks work together: the console's window, attribute and cursor are compared around the
// drawing, and a letter sent afterwards must continue the door's own text.
TEST(status_line, every_drawing_leaves_the_doors_window_colour_and_cursor_as_they_were)
{
    struct drawing_case {
        const char* name;
        void (*draw)();
    };
    const drawing_case cases[] = {
        {"full draw", door_status_line},
        {"refresh", door_status_refresh},
        {"help page", door_status_help},
    };
    for (const drawing_case& c : cases) {
        SCOPED_TRACE(c.name);
        void (*draw)() = c.draw;
        const scenario_result r =
            run_scenario(status_scenario({{"DORINFO1.DEF", crlf(dorinfo_lines())}}, [draw] {
                door_start();
                // Alerts switch the attribute mid-drawing.
                door_session.wants_chat = 1;
                door_session.remote_keyboard = 0;
                door_set_colour(0x1E);
                // From the top left corner this puts "abc" in columns 1 to 3 of row 2 and leaves
                // the cursor at column 4.
                door_send_string("\n\rabc");
                const console_text_info before = console_read_text_info();
                draw();
                const console_text_info after = console_read_text_info();
                // Held in vectors, the seven values are printed together when one differs.
                EXPECT_EQ(std::vector<int>({after.left,
                                            after.top,
                                            after.right,
                                            after.bottom,
                                            after.attribute,
                                            after.column,
                                            after.row}),
                          std::vector<int>({before.left,
                                            before.top,
                                            before.right,
                                            before.bottom,
                                            before.attribute,
                                            before.column,
                                            before.row}));
                door_send_string("d");
            }));
        EXPECT_EQ(field(r.screen, 1, 2, 5), "abcd ");
        // Row 2, column 4 is where the d lands; it must have the door's yellow on blue, not the
        // status colour.
        EXPECT_EQ(r.screen.cells[1][3].attribute, 0x1E);
    }
}

TEST(status_line, the_doors_scrolling_and_clearing_never_touch_rows_24_and_25)
{
    const scenario_result r = run_scenario(status_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        // A copy, since console_screen() goes on changing while the door prints.
        const screen_model before = console_screen();
        for (int i = 0; i < 40; ++i)
            door_printf("line %d of a long listing\n\r", i);
        door_send_string("last");
        for (int row = 24; row <= 25; ++row)
            for (int column = 0; column < 80; ++column) {
                EXPECT_EQ(console_screen().cells[row - 1][column].character,
                          before.cells[row - 1][column].character);
                EXPECT_EQ(console_screen().cells[row - 1][column].attribute,
                          before.cells[row - 1][column].attribute);
            }
        EXPECT_EQ(field(console_screen(), 1, 23, 4), "last");
        // The window ends at row 23. Each line ends with a line feed, so the last of the 40,
        // number 39, stands on row 22 above "last".
        EXPECT_EQ(field(console_screen(), 1, 22, 27), "line 39 of a long listing  ");
        door_clear_screen();
        EXPECT_EQ(row_of(console_screen(), 24), row_of(before, 24));
        EXPECT_EQ(row_of(console_screen(), 25), row_of(before, 25));
    }));
    EXPECT_EQ(r.exit_code, sim_returned);
}

// A refresh needs more than 100 ticks since the previous one: after the poll at the start, tick
// 100 still shows 45 and tick 101 shows 7. Counting again from 101, tick 201 is too early and 202
// is due.
TEST(status_line, the_refresh_comes_at_most_once_per_100_ticks)
{
    const scenario_result r =
        run_scenario(status_scenario({{"DORINFO1.DEF", plain_dorinfo(45)}}, [] {
            door_start();
            door_kernel(); // the first poll draws the full page once more
            door_session.status_minutes = 7;
            struct step {
                uint32_t tick;
                int16_t minutes; // set after the poll at `tick`
                const char* shown;
            };
            const step steps[] = {
                {50, 7, "45 mins   "},
                {100, 7, "45 mins   "},
                {101, 8, "7 mins    "}, // the shorter number wipes the longer one
                {201, 8, "7 mins    "},
                {202, 8, "8 mins    "}, // 100 ticks after the last refresh, not the first mark
            };
            for (const step& s : steps) {
                SCOPED_TRACE(s.tick);
                // Turns the absolute tick into a distance, so going from 50 to 100 advances 50.
                // The ticks in the table must rise, because the unsigned difference would
                // otherwise wrap to a huge number.
                sim_advance(s.tick - sim().elapsed);
                door_kernel();
                EXPECT_EQ(field(console_screen(), 24, 25, 10), s.shown);
                // Changed after the check, so the new value waits unseen: at tick 201 the session
                // holds 8 while the screen must still say 7.
                door_session.status_minutes = s.minutes;
            }
        }));
    EXPECT_EQ(r.exit_code, sim_returned);
}

// The presses come at ticks 10 and 20, too early for the timed refresh, so a change on the screen
// must come from the key. Alt-N and Alt-K toggle, so the second press blanks the field; Up and
// Down move the time by one minute.
TEST(status_line, hotkeys_that_change_a_shown_value_refresh_at_once)
{
    struct key_case {
        const char* name;
        uint16_t key;
        int minutes;
        int column, row;
        std::string first, second; // after the first press, after the second
        char attribute;            // of the first text
    };
    const key_case cases[] = {
        {"Alt-N", door_key::alt_n, 60, 35, 25, "[SN]", "    ", 's'},
        {"Alt-K", door_key::alt_k, 60, 58, 24, "[Keyboard]", "          ", 'A'},
        {"Up", door_key::up, 60, 24, 25, "61 mins", "62 mins", 's'},
        {"Down", door_key::down, 60, 24, 25, "59 mins", "58 mins", 's'},
        {"Down from 100 leaves no stray letter",
         door_key::down,
         100,
         24,
         25,
         "99 mins   ",
         "98 mins   ",
         's'},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        const key_case k = c;
        scenario scene = status_scenario({{"DORINFO1.DEF", plain_dorinfo(c.minutes)}}, [k] {
            door_start();
            door_kernel();
            // One width reads both texts, so first and second must be equally long. The trailing
            // blanks prove that the older, longer text was wiped.
            const int width = static_cast<int>(k.first.size());
            sim_advance(10);
            door_kernel();
            EXPECT_EQ(field(console_screen(), k.column, k.row, width), k.first);
            // Looks at the first cell of the field only.
            EXPECT_EQ(attributes_of(console_screen(), k.row)[static_cast<size_t>(k.column - 1)],
                      k.attribute);
            sim_advance(10);
            door_kernel();
            EXPECT_EQ(field(console_screen(), k.column, k.row, width), k.second);
        });
        scene.events = {sysop_presses(10, c.key), sysop_presses(20, c.key)};
        EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
    }
}

TEST(status_line, f9_shows_the_help_line_and_f1_brings_the_whole_normal_page_back)
{
    scenario scene = status_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        door_kernel();
        const screen_model normal = console_screen();

        sim_advance(10);
        door_kernel(); // F9
        EXPECT_EQ(row_of(console_screen(), 24), help_line);
        EXPECT_EQ(attributes_of(console_screen(), 24), std::string(80, 's'));
        EXPECT_EQ(row_of(console_screen(), 25), row_of(normal, 25));

        // While the help page is up nothing is drawn, not even after a hotkey or 100 ticks.
        sim_advance(10);
        door_kernel(); // Alt-N
        // Set directly and not by a key. Row 25 must go on showing 60 minutes and no [SN],
        // although the session now holds other values.
        door_session.status_minutes = 33;
        // Each step would be long enough for a refresh on the normal page; together they take the
        // clock from 20 to 525.
        for (int i = 0; i < 5; ++i) {
            sim_advance(101);
            door_kernel();
        }
        EXPECT_EQ(row_of(console_screen(), 24), help_line);
        EXPECT_EQ(row_of(console_screen(), 25), row_of(normal, 25));

        // Moves from 525 to 1000, the tick of the F1 press.
        sim_advance(1000 - sim().elapsed);
        door_kernel(); // F1
        EXPECT_EQ(row_of(console_screen(), 24), row_of(normal, 24));
        // The redraw takes the session as it stands now, including the [SN] that Alt-N switched on
        // unseen.
        EXPECT_EQ(row_of(console_screen(), 25),
                  overlay(overlay(row_of(normal, 25), 24, "33 mins"), 35, "[SN]"));
    });
    scene.events = {sysop_presses(10, door_key::f9),
                    sysop_presses(20, door_key::alt_n),
                    sysop_presses(1000, door_key::f1)};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}

// The time keys are an exception to the frozen help page: they redraw the minutes on row 25 while
// row 24 keeps the help text. From 60 the keys lead to 61, 60 and 59; the 60 in between is not
// checked.
TEST(status_line, a_time_hotkey_on_the_help_page_shows_the_new_minutes_at_once)
{
    scenario scene = status_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        door_kernel();
        const screen_model normal = console_screen();
        sim_advance(10);
        door_kernel(); // F9
        sim_advance(10);
        door_kernel(); // Up
        EXPECT_EQ(row_of(console_screen(), 24), help_line);
        EXPECT_EQ(row_of(console_screen(), 25), overlay(row_of(normal, 25), 24, "61 mins"));
        sim_advance(10);
        door_kernel(); // Down
        sim_advance(10);
        door_kernel(); // Down
        EXPECT_EQ(row_of(console_screen(), 24), help_line);
        EXPECT_EQ(row_of(console_screen(), 25), overlay(row_of(normal, 25), 24, "59 mins"));
        // The rewritten minutes must have the same colour as before, with no alert among them.
        EXPECT_EQ(attributes_of(console_screen(), 25), attributes_of(normal, 25));
    });
    scene.events = {sysop_presses(10, door_key::f9),
                    sysop_presses(20, door_key::up),
                    sysop_presses(30, door_key::down),
                    sysop_presses(40, door_key::down)};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}
