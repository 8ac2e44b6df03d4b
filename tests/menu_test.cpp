// The menu: its bytes for each kind of terminal, what the caller and the sysop see, and how
// it ends.
#include <string>

#include "doorkit/door.h"
#include "tests/caller_terminal.h"
#include "tests/kit_fixture.h"

namespace {

// begin() turns on at most one of the session's ANSI and AVATAR flags; plain leaves both off.
enum class mode { ansi, avatar, plain };

const door_menu_item games[] = {{"Play", 'p'}, {"Scores", 's'}, {"Quit", 'q'}};

class menu_test : public kit_test {
protected:
    // Sets the colour before it empties the line's record, so the bytes compared start with the
    // menu's own, and the menu has a known colour, 07, to return to after the bar.
    static void begin(mode m)
    {
        begin_session(2400, m == mode::ansi, m == mode::avatar);
        door_set_colour(door_colour::light_grey);
        sim().line_output.clear();
    }
    static void caller_types(const std::string& keys)
    {
        for (char c : keys)
            sim().line_input.push_back(static_cast<uint8_t>(c));
    }
};

} // namespace

TEST_F(menu_test, sends_a_lightbar_or_a_numbered_list_as_the_terminal_takes_it)
{
    struct bytes_case {
        mode m;
        std::string sent;
    };
    // The rows are drawn from the top, which leaves the cursor on Quit. Down then goes two rows up
    // to redraw Play unlit, one down to light Scores and one more to the last row, so that the
    // final \n\r ends below the menu. AVATAR does the same: 16 01 sets a colour, 16 03 and 16 04
    // move one row up and down, and 19 20 03 stands for three blanks.
    const bytes_case cases[] = {
        {mode::ansi,
         "\r\x1b[30;47m Play   \x1b[37;40m\n\r\r Scores \n\r\r Quit   "
         "\x1b[2A\r Play   \x1b[1B\r\x1b[30;47m Scores \x1b[37;40m\x1b[1B\n\r"},
        {mode::avatar,
         "\r\x16\x01\x70 Play\x19 \x03\x16\x01\x07\n\r\r Scores\x19 \x01\n\r\r Quit\x19 \x03"
         "\x16\x03\x16\x03\r Play\x19 \x03\x16\x04\r\x16\x01\x70 Scores\x19 \x01\x16\x01\x07"
         "\x16\x04\n\r"},
        // The arrow is no answer to a plain caller; the number is.
        {mode::plain, " 1. Play\n\r 2. Scores\n\r 3. Quit\n\r Your choice: 2\n\r"},
    };
    for (const bytes_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.m));
        // gtest calls SetUp once for a whole test; calling it again here gives each case a fresh
        // start.
        SetUp();
        begin(c.m);
        caller_types(c.m == mode::plain ? "\x1b[B2" : "\x1b[B\r");
        EXPECT_EQ(door_menu(games, 3), 1);
        EXPECT_EQ(sim().line_output, c.sent);
    }
}

TEST_F(menu_test, moves_with_the_keys_and_shows_the_same_on_both_screens)
{
    struct move_case {
        const char* name;
        std::string keys;
        int first, chosen;
    };
    // In the End and Home case the bar goes to 2, then to 0, and ESC [4~, the other code for End,
    // takes it to 2 again. A first choice of 7 starts the bar at 0.
    const move_case cases[] = {
        {"Down stops at the last", "\x1b[B\x1b[B\x1b[B\x1b[B\r", 0, 2},
        {"Up stops at the first", "\x1b[A\x1bOA\r", 1, 0},
        {"End and Home", "\x1b[F\x1b[H\x1b[4~\r", 0, 2},
        {"a hotkey, blind to case", "\x1b[BQ", 0, 2},
        {"Esc", "\x1b[B\x1b", 0, door_menu_result::cancelled},
        {"a first choice out of range", "\r", 7, 0},
        {"keys that do nothing", "x\x1b[C\x1b[5~\x1b[1;5B\r", 0, 1},
    };
    for (const move_case& c : cases)
        for (const mode m : {mode::ansi, mode::avatar}) {
            SCOPED_TRACE(testing::Message() << c.name << " in mode " << static_cast<int>(m));
            SetUp();
            begin(m);
            caller_types(c.keys);
            EXPECT_EQ(door_menu(games, 3, c.first), c.chosen);
            caller_terminal terminal(m == mode::ansi ? caller_terminal::mode::ansi
                                                     : caller_terminal::mode::avatar);
            terminal.feed(sim().line_output);
            // Esc gives a negative result, but the bar stays where the one Down before it left it,
            // on row 1.
            const int lit = c.chosen >= 0 ? c.chosen : 1;
            for (int row = 0; row < 3; ++row) {
                // The terminal counts from 0 and the console from 1, so (row, 1) and cell(2, row +
                // 1) are the same place: the first letter of the text.
                const uint8_t attribute = row == lit ? 0x70 : 0x07;
                EXPECT_EQ(terminal.attribute(row, 1), attribute) << "row " << row;
                EXPECT_EQ(cell(2, row + 1).attribute, attribute) << "row " << row;
                std::string local = row_text(row + 1);
                local.erase(local.find_last_not_of(' ') + 1);
                EXPECT_EQ(local, terminal.row_text(row));
                EXPECT_EQ(local, std::string(" ") + games[row].text);
            }
            // The door goes on below the menu.
            EXPECT_EQ(terminal.cursor_row(), 3);
            EXPECT_EQ(console_read_text_info().row, 4);
        }
}

TEST_F(menu_test, a_plain_caller_answers_by_number_or_hotkey)
{
    door_menu_item twelve[12];
    static char texts[12][8];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(texts[i], sizeof texts[i], "Item %d", i + 1);
        twelve[i] = {texts[i], i == 4 ? 'x' : '\0'};
    }
    struct plain_case {
        const char* name;
        std::string keys;
        int chosen;
        std::string echo; // after "Your choice: "
    };
    // 13 is above the twelve items, so Enter rubs out both digits, each with \b \b, and the 4 then
    // chooses index 3. X answers at once, even with a 1 already typed.
    const plain_case cases[] = {
        {"two digits and Enter", "12\r", 11, "12\n\r"},
        {"one digit and Enter", "3\r", 2, "3\n\r"},
        {"a number too large is rubbed out", "13\r4\r", 3, "13\b \b\b \b4\n\r"},
        {"a third digit is not taken", "123\r", 11, "12\n\r"},
        {"Backspace", "9\b1\r", 0, "9\b \b1\n\r"},
        {"a hotkey", "1X", 4, "1X\n\r"},
        {"Esc", "1\x1b", door_menu_result::cancelled, "1\n\r"},
        {"Enter alone is nothing", "\r0\r\x1b[A7\r", 6, "0\b \b7\n\r"},
    };
    for (const plain_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        begin(mode::plain);
        caller_types(c.keys);
        EXPECT_EQ(door_menu(twelve, 12), c.chosen);
        const std::string& sent = sim().line_output;
        EXPECT_EQ(sent.substr(sent.find("Your choice: ") + 13), c.echo);
    }
}

TEST_F(menu_test, from_inside_a_poll_no_key_can_come_and_the_menu_says_so)
{
    // Static, since the lambdas capture nothing. It starts at 0, a real choice, so that lost can
    // come only from the menu.
    static int chosen;
    chosen = 0;
    sim_schedule(sim_event{10, sim_event_kind::local_key, {}, door_key::f5});
    // Comes after the sysop's key at 10, so the outer door_read_key has a key to return once the
    // hook is done.
    sim_schedule(sim_event{20, sim_event_kind::caller_bytes, "k", 0});
    sim_run([] {
        begin(mode::ansi);
        door_sysop_key = door_key::f5;
        door_on_sysop_key = [] { chosen = door_menu(games, 3); };
        door_read_key();
    });
    EXPECT_EQ(chosen, door_menu_result::lost);
    EXPECT_EQ(door_menu(nullptr, 0), door_menu_result::cancelled);
}
