// The pieces of a door's page: the "more" prompt, boxes, and the screen drawn again after the
// sysop's chat, each as the caller's terminal shows it.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/door.h"
#include "tests/board.h"
#include "tests/caller_terminal.h"
#include "tests/kit_fixture.h"

namespace {

enum class mode { ansi, avatar, plain };

// This must match the kit's prompt to the letter. The checks for no prompt count it too, and would
// pass unnoticed if the wording differed.
const std::string more_prompt = "More: Enter goes on, N stops, C goes on without asking";

class door_pages_test : public kit_test {
protected:
    static void begin(mode m) { begin_session(2400, m == mode::ansi, m == mode::avatar); }
    static void caller_types(const std::string& keys)
    {
        for (char c : keys)
            sim().line_input.push_back(static_cast<uint8_t>(c));
    }
};

// The test's terminal keeps 7 bits of a byte above 7Fh: what it shows of a CP437 row.
std::string seven_bits(std::string text)
{
    // The line-drawing bytes turn into ordinary characters: DAh becomes 5Ah, Z, and C4h becomes
    // 44h, D, so the top of a single box reads ZDDD?. The text is a copy, so the caller's row
    // keeps its full bytes.
    for (char& c : text)
        c = static_cast<char>(c & 0x7F);
    return text;
}

// The search goes on one character behind each hit, so overlapping hits count as well.
int times_in(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// Ten lines on a screen of five rows: a page is four lines and the prompt's row.
TEST_F(door_pages_test, more_asks_after_each_page_of_the_callers_screen)
{
    struct more_case {
        const char* name;
        std::string answers;
        int lines_sent;
        int prompts;
    };
    const more_case cases[] = {
        {"Enter each time", "\r\r", 10, 2},
        {"space and Y", " Y", 10, 2},
        {"N stops at the first page", "n", 4, 1},
        {"Q stops at the second", "\rQ", 8, 2},
        {"C asks no more", "c", 10, 1},
        {"Esc stops", "\r\x1b", 8, 2},
        {"other keys, a cursor key among them, are passed over", "x7\x1b[A\r\r", 10, 2},
        // Right is Esc [ C and Down Esc [ B: neither is its letter.
        {"cursor keys are passed over", "\x1b[C\r\x1b[B\x1bOC\r", 10, 2},
    };
    for (const more_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        begin(mode::ansi);
        door_session.screen_length = 5;
        caller_types(c.answers);
        int sent = 0;
        for (int line = 1; line <= 10; ++line) {
            door_printf("line %d\n\r", line);
            // Counted before door_more() is asked, so the line that filled the page is included
            // when the answer is stop.
            ++sent;
            if (door_more() == door_more_result::stop)
                break;
        }
        EXPECT_EQ(sent, c.lines_sent);
        EXPECT_EQ(times_in(sim().line_output, more_prompt), c.prompts);
        // The answer takes the prompt off the caller's screen.
        caller_terminal terminal;
        terminal.feed(sim().line_output);
        // The prompt's bytes stay in the line output, where they are counted above; only the
        // terminal can tell that it was wiped again.
        for (int row = 0; row < 25; ++row)
            EXPECT_EQ(terminal.row_text(row).find("More:"), std::string::npos) << row;
    }

    // A new text counts afresh: after a stop, after door_more_start and after a clear.
    SetUp();
    begin(mode::plain);
    door_session.screen_length = 3; // two lines a page
    // No text is sent here: door_more() counts its own calls, one for each line. The first three
    // calls each start a new count, because door_more_start() and door_clear_screen() set it back,
    // so none prompts. The fourth is the second in its count, fills the page of two and prompts.
    door_more();
    door_more_start();
    door_more();
    door_clear_screen();
    door_more();
    EXPECT_EQ(times_in(sim().line_output, more_prompt), 0);
    // The answer has to be waiting before the call that prompts, which reads it.
    caller_types("\r");
    door_more();
    EXPECT_EQ(times_in(sim().line_output, more_prompt), 1);
}

TEST_F(door_pages_test, a_box_is_drawn_in_line_characters_its_inside_blank_the_cursor_inside)
{
    const uint8_t colour = door_colour::on(door_colour::yellow, door_colour::blue);
    struct box_case {
        door_box_style style;
        std::string rows[3];
    };
    const box_case cases[] = {
        {door_box_style::single_line,
         {"\xDA\xC4\xC4\xC4\xBF", "\xB3   \xB3", "\xC0\xC4\xC4\xC4\xD9"}},
        {door_box_style::double_line,
         {"\xC9\xCD\xCD\xCD\xBB", "\xBA   \xBA", "\xC8\xCD\xCD\xCD\xBC"}},
    };
    for (const box_case& c : cases) {
        for (const mode m : {mode::ansi, mode::avatar}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(c.style) << " " << static_cast<int>(m));
            SetUp();
            begin(m);
            caller_terminal terminal(m == mode::ansi ? caller_terminal::mode::ansi
                                                     : caller_terminal::mode::avatar);
            // The word takes columns 10 to 14 of row 3. The box runs from column 8 to 12, so its
            // inside and right edge cover u, n and d, and er stays in columns 13 and 14.
            door_set_cursor(3, 10);
            door_send_string("under");
            door_draw_box(2, 8, 4, 12, colour, c.style);
            terminal.feed(sim().line_output);
            // The raw line output is searched for the full bytes, since the terminal loses their
            // top bit and could not tell DAh from a Z.
            for (const std::string& row : c.rows)
                EXPECT_NE(sim().line_output.find(row), std::string::npos);
            EXPECT_EQ(terminal.row_text(1), "       " + seven_bits(c.rows[0]));
            // What lay inside is blanked; what lies beyond the box stays.
            EXPECT_EQ(terminal.row_text(2), "       " + seven_bits(c.rows[1]) + "er");
            EXPECT_EQ(terminal.row_text(3), "       " + seven_bits(c.rows[2]));
            // Columns 8 to 12 counted from 0: edges and inside alike must have the box's colour.
            for (int column = 7; column <= 11; ++column)
                EXPECT_EQ(int{terminal.attribute(2, column)}, int{colour}) << column;
            // Row 3, column 9 counted from 1, the first cell inside the box.
            EXPECT_EQ(terminal.cursor_row(), 2);
            EXPECT_EQ(terminal.cursor_column(), 8);
            // The sysop's screen shows the same box.
            EXPECT_EQ(row_text(3, 8, 5), c.rows[1]);
        }
    }
}

TEST_F(door_pages_test, a_plain_caller_gets_the_box_in_ascii_where_the_cursor_is)
{
    begin(mode::plain);
    door_send_string("Menu\n\r");
    // The rows given, 10 to 12, set just the height of three; the box starts at the cursor's line.
    // Columns 3 to 6 give two blanks of indent and a width of four. Each row ends in a line break,
    // so the cursor comes out below the box.
    door_draw_box(10, 3, 12, 6, door_colour::white);
    EXPECT_EQ(sim().line_output, "Menu\n\r  +--+\n\r  |  |\n\r  +--+\n\r");

    // Held to the screen; a box without an inside is none.
    SetUp();
    begin(mode::ansi);
    // Bottom and right are cut to row 25 and column 80. That leaves two rows by two columns, which
    // is just the four corners, and it is still drawn.
    door_draw_box(24, 79, 40, 300, door_colour::white);
    caller_terminal terminal;
    terminal.feed(sim().line_output);
    EXPECT_EQ(terminal.row_text(23).substr(78), seven_bits("\xDA\xBF"));
    EXPECT_EQ(terminal.row_text(24).substr(78), seven_bits("\xC0\xD9"));
    SetUp();
    begin(mode::ansi);
    // One row high here and one column wide in the next call: neither may send a byte.
    door_draw_box(5, 5, 5, 20, door_colour::white);
    door_draw_box(5, 5, 20, 5, door_colour::white);
    EXPECT_EQ(sim().line_output, "");
}

namespace {

// A voting door's screen: a window, its question, and the cursor where the answer goes.
void draw_vote_screen()
{
    // Serves both as the door's first screen and as the hook that draws it again, so it sets each
    // colour and position itself. When the hook runs, yellow from the end of the first drawing is
    // still the door's colour. The last text leaves the cursor where the answer goes, which is
    // part of what is compared.
    door_set_colour(door_colour::light_grey);
    door_clear_screen();
    door_draw_box(3,
                  10,
                  9,
                  60,
                  door_colour::on(door_colour::white, door_colour::blue),
                  door_box_style::double_line);
    door_set_cursor(5, 13);
    door_send_string("Which door should the board run next?");
    door_set_colour(door_colour::yellow);
    door_set_cursor(7, 13);
    door_send_string("Your vote: ");
}

scenario vote_scenario(void (*screen_back)())
{
    // A lambda without captures can use a static variable but not the parameter. The one variable
    // is shared by all scenes made here and is read when the scene runs, so a scene has to be run
    // before the next one is made.
    static void (*hook)();
    hook = screen_back;
    scenario scene = door_scenario({{"DORINFO1.DEF", crlf(dorinfo_lines())}}, [] {
        door_on_screen_back = hook;
        door_start();
        draw_vote_screen();
        while (door_get_key(true) != 'z') {
        }
    });
    // Alt-C at 20 opens the chat and at 80 closes it, with a line from the caller and a key from
    // the sysop in between. The z at 200 comes after the chat, reaches the door's own key loop and
    // ends it.
    scene.events = {sysop_presses(20, door_key::alt_c),
                    caller_sends(40, "hello sysop\r"),
                    sysop_presses(60, door_key::of('h')),
                    sysop_presses(80, door_key::alt_c),
                    sysop_presses(200, door_key::of('z'))};
    return scene;
}

// Every row, cell by cell, and the cursor.
void expect_same_view(const caller_terminal& got, const caller_terminal& before)
{
    // An ASSERT leaves only this function, so the first cell that differs ends the comparison
    // instead of reporting up to 2000 of them; the calling test goes on.
    for (int row = 0; row < 25; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        ASSERT_EQ(got.row_text(row), before.row_text(row));
        for (int column = 0; column < 80; ++column)
            ASSERT_EQ(int{got.attribute(row, column)}, int{before.attribute(row, column)})
                << column;
    }
    EXPECT_EQ(got.cursor_row(), before.cursor_row());
    EXPECT_EQ(got.cursor_column(), before.cursor_column());
}

} // namespace

TEST(screen_back, after_chat_the_hook_draws_the_doors_screen_again_and_unset_leaves_chats)
{
    const std::string chat_begin = "\n\rSysop breaking in for chat...";
    const scenario_result drawn = run_scenario(vote_scenario(draw_vote_screen));
    ASSERT_EQ(drawn.exit_code, sim_returned);
    const size_t chat_at = drawn.line_output.find(chat_begin);
    ASSERT_NE(chat_at, std::string::npos) << drawn.line_output;
    caller_terminal before, after;
    // One terminal gets the bytes up to the start of the chat, the other the whole stream
    // including chat and redrawing. Equal views mean that the hook put back all that the chat had
    // changed.
    before.feed(drawn.line_output.substr(0, chat_at));
    after.feed(drawn.line_output);
    // Makes sure the vote screen was there before the chat; two blank screens would compare equal
    // as well.
    EXPECT_NE(before.row_text(6).find("Your vote:"), std::string::npos);
    expect_same_view(after, before);

    // The same events without a hook, passed as nullptr so that the shared variable does not keep
    // the one from the first run.
    const scenario_result left = run_scenario(vote_scenario(nullptr));
    caller_terminal as_chat_left_it;
    as_chat_left_it.feed(left.line_output);
    bool chat_end_shown = false;
    for (int row = 0; row < 25; ++row)
        chat_end_shown = chat_end_shown || as_chat_left_it.row_text(row) == "Chat mode ended...";
    EXPECT_TRUE(chat_end_shown);
    // The run without a hook must be the beginning of the run with it: the hook adds its drawing
    // behind the kit's text and changes nothing that comes before.
    EXPECT_EQ(left.line_output, drawn.line_output.substr(0, left.line_output.size()));
}

// After the shell too; the hook's text comes in the colour the door had before, not in chat's.
TEST(screen_back, after_the_shell_and_in_the_doors_own_colour)
{
    struct back_case {
        uint16_t hotkey;
        std::string closing; // the kit's text just before the hook's
    };
    const back_case cases[] = {
        {door_key::alt_j, "\n\r...Thanks for waiting\n\r\n\r"},
        {door_key::alt_c, "\n\rChat mode ended...\n\r\n\r"},
    };
    for (const back_case& c : cases) {
        SCOPED_TRACE(c.closing);
        scenario scene = door_scenario({{"DORINFO1.DEF", crlf(dorinfo_lines())}}, [] {
            door_on_screen_back = [] { door_send_string("[again]"); };
            door_start();
            // Set after door_start(), so it is the door's colour when the sysop's key comes. The
            // hook sends its text without choosing a colour and has to find this one.
            door_set_colour(door_colour::light_green);
            while (door_get_key(true) != 'z') {
            }
        });
        scene.events = {sysop_presses(20, c.hotkey), sysop_presses(120, door_key::of('z'))};
        // The chat needs a second Alt-C to close, while the shell comes back by itself. This event
        // is added behind the z although it is due earlier, 60 against 120, so the case relies on
        // the times and not on the order of the list.
        if (c.hotkey == door_key::alt_c)
            scene.events.push_back(sysop_presses(60, door_key::alt_c));
        const scenario_result r = run_scenario(scene);
        const size_t closing = r.line_output.find(c.closing);
        ASSERT_NE(closing, std::string::npos) << r.line_output;
        // The text is seven characters long. A first hit that far from the end means that it came
        // exactly once, with nothing sent behind it.
        EXPECT_EQ(r.line_output.find("[again]"), r.line_output.size() - 7);
        caller_terminal terminal;
        terminal.feed(r.line_output);
        // The cursor rests behind the closing bracket, so one column to the left is the last
        // character the hook sent.
        EXPECT_EQ(int{terminal.attribute(terminal.cursor_row(), terminal.cursor_column() - 1)},
                  int{door_colour::light_green});
    }
}
