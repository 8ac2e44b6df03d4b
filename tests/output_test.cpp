// What the door sends: bytes on the line, flow control, the local mirror.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/io/door_output.h"
#include "tests/caller_terminal.h"
#include "tests/kit_fixture.h"

using namespace doorkit;

namespace {

using output_test = kit_test;

// The bytes the caller got, and the FOSSIL calls that sent them.
std::string transmitted()
{
    // Adds up the bytes of the transmit calls alone, in the order they were made; other calls to
    // the driver are passed over.
    std::string bytes;
    for (const sim_line_call& call : sim().line_calls)
        if (call.op == sim_line_op::transmit)
            bytes += call.bytes;
    return bytes;
}

// `from` is the colour set before the one measured; no_colour leaves the session as it begins.
// `sent` is what the second change alone may add to the line.
struct colour_case {
    uint8_t from, to;
    const char* sent;
};

// Bit 7 of a colour is blink, bits 4 to 6 the background, bit 3 bright and the rest the
// foreground. A sequence can add bright or blink, but losing one takes a reset and both colours
// again: 140 (8C) to 12 drops blink, so 0;1;31;40 goes out. From 14 to 11 bright stays, and 36 is
// enough. The digits follow ANSI's colour order, not the PC's: blue is 1 here and 34 there.
constexpr colour_case ansi_cases[] = {
    {0xFF, 9, "\x1b[0;1;34;40m"},
    {9, 3, "\x1b[0;0;36;40m"},
    {3, 14, "\x1b[1;33m"},
    {14, 11, "\x1b[36m"},
    {11, 140, "\x1b[5;31m"},
    {140, 7, "\x1b[0;0;37;40m"},
    {140, 12, "\x1b[0;1;31;40m"},
    {0x1E, 0x1E, ""},
    {0x07, 0x70, "\x1b[30;47m"},
    {0x4F, 0xCF, "\x1b[5m"},
};

} // namespace

TEST_F(output_test, ansi_colour_changes_send_the_shortest_sequence_the_rules_give)
{
    for (const colour_case& c : ansi_cases) {
        SCOPED_TRACE(testing::Message() << int{c.from} << " to " << int{c.to});
        SetUp();
        begin_session(2400, true);
        caller_terminal terminal;
        if (c.from != no_colour)
            door_set_colour(c.from);
        // Taken after the first colour, so that only the change is compared.
        const size_t before = sim().line_output.size();
        door_set_colour(c.to);
        EXPECT_EQ(sim().line_output.substr(before), c.sent);
        EXPECT_EQ(kit.current_colour, c.to);
        EXPECT_EQ(console_screen().attribute, c.to);

        // The caller's terminal shows the next text in the new colour.
        door_send_string("X");
        // The terminal gets the whole line, the first colour included, because a short sequence
        // such as 36 means the right thing only on top of what came before it.
        terminal.feed(sim().line_output);
        EXPECT_EQ(terminal.attribute(0, 0), c.to);
        EXPECT_EQ(cell(1, 1).attribute, c.to);
    }
}

TEST_F(output_test, ansi_codes_are_written_as_snprintf_with_its_formats_wrote_them)
{
    // The first number opens with ESC [, every later one follows a ";"; the sequence is cut to
    // its buffer and always ended.
    const std::vector<std::vector<int>> cases = {
        {0},
        {1, 34, 40},
        {0, 0, 37, 40},
        {9, 10, 99, 100, 12345},
        {-1, -40, INT_MIN, INT_MAX},
        {47, 1, 5, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43}, // cut after its last ";"
        {1000000, 2000000, 3000000, 4000000, 5000000, 6000000, 7},  // the cut, then more
    };
    for (const std::vector<int>& numbers : cases) {
        char old_way[colour_sequence_size] = {};
        bool started = false;
        for (const int number : numbers) {
            if (!started) {
                // The x holds the place of the escape character, which is put in on the next line.
                std::snprintf(old_way, sizeof old_way, "x[%d", number);
                old_way[0] = 0x1B;
                started = true;
            } else {
                // The text always ends inside the buffer, so at least one byte is left for
                // snprintf; once it is full, a further number changes nothing.
                const size_t used = std::strlen(old_way);
                std::snprintf(old_way + used, sizeof old_way - used, ";%d", number);
            }
        }

        char sequence[colour_sequence_size];
        std::memset(sequence, '#', sizeof sequence); // what a new sequence must not keep
        // 0 makes the next number open a sequence with ESC [. The first call sets it to 1, so it
        // has to be cleared before each sequence.
        kit.ansi_started = 0;
        for (const int number : numbers)
            door_add_ansi_code(sequence, number);
        // Without an end in the buffer, making a string of it below would read past the array, so
        // the test stops here.
        ASSERT_NE(std::memchr(sequence, '\0', sizeof sequence), nullptr);
        EXPECT_EQ(std::string(sequence), std::string(old_way));
        EXPECT_EQ(kit.ansi_started, 1);
    }
}

TEST_F(output_test, avatar_colour_is_three_raw_bytes)
{
    begin_session(2400, false, true);
    door_set_colour(0x1E);
    EXPECT_EQ(sim().line_output, std::string("\x16\x01\x1E", 3));
    EXPECT_EQ(console_screen().attribute, 0x1E);
    door_set_colour(0x1E);
    // Setting the same colour again sends nothing, so the three bytes are still all there is.
    EXPECT_EQ(sim().line_output.size(), 3u);

    door_set_colour(0x00); // a raw zero byte, not text
    // The length is given because the text ends in a zero byte; without it the string would stop
    // after five.
    EXPECT_EQ(sim().line_output, std::string("\x16\x01\x1E\x16\x01\x00", 6));
}

TEST_F(output_test, without_ansi_or_avatar_colour_changes_nothing)
{
    begin_session(2400);
    // Gives the console a known colour, so that the check below can tell that 12 did not reach it.
    console_set_attribute(0x07);
    door_set_colour(12);
    EXPECT_TRUE(sim().line_output.empty());
    EXPECT_EQ(console_screen().attribute, 0x07);
    // A colour that could not be sent is not recorded either.
    EXPECT_EQ(kit.current_colour, no_colour);
}

TEST_F(output_test, clear_screen_obeys_the_callers_clear_bit_in_every_mode)
{
    struct terminal_mode {
        const char* name;
        bool ansi, avatar;
    };
    for (const terminal_mode mode : {terminal_mode{"plain", false, false},
                                     terminal_mode{"ansi", true, false},
                                     terminal_mode{"avatar", false, true}}) {
        // The two values differ in bit 02 alone, the one that lets the door clear the caller's
        // screen.
        for (const uint8_t attributes : {uint8_t{0x04}, uint8_t{0x06}}) {
            SCOPED_TRACE(testing::Message() << mode.name << ", attributes " << int{attributes});
            SetUp();
            begin_session(2400, mode.ansi, mode.avatar);
            door_session.user_attributes = attributes;
            // The window is opened to the full screen to write row 24 and then closed to 23 rows,
            // so a clear that keeps to the window leaves the status row alone.
            console_set_window(1, 1, 80, 25);
            console_move_cursor(1, 24);
            console_put_text("status row 24");
            console_set_window(1, 1, 80, 23);
            door_send_string("door text");

            const size_t before = sim().line_output.size();
            door_clear_screen();
            const std::string sent = sim().line_output.substr(before);
            if (attributes & 0x02) {
                // ANSI terminals of today need the erase and home; the others clear on 0C.
                EXPECT_EQ(sent, mode.ansi ? "\x0C\x1B\x5B\x32\x4A\x1B\x5B\x48" : "\x0C");
                EXPECT_EQ(row_text(1, 1, 9), "         ");
                EXPECT_EQ(console_screen().row, 1);
                EXPECT_EQ(console_screen().column, 1);
            } else {
                EXPECT_EQ(sent, "");
                EXPECT_EQ(row_text(1, 1, 9), "door text");
            }
            EXPECT_EQ(row_text(24, 1, 13), "status row 24");
        }
    }
}

TEST_F(output_test, ansi_clear_screen_empties_an_xterm_style_terminal_and_homes_its_cursor)
{
    begin_session(2400, true);
    // Thirty lines are more than the 25 rows, so the page scrolls and the cursor ends on the
    // bottom row, which is row 24 counted from 0.
    for (int i = 0; i < 30; ++i)
        door_printf("line %d of a page that filled the screen\n\r", i);
    door_send_string("the cursor is here");
    // An xterm takes 0C as a line feed, so here the clearing rests on the ESC [2J and ESC [H after
    // it.
    caller_terminal terminal(caller_terminal::mode::xterm);
    terminal.feed(sim().line_output);
    ASSERT_EQ(terminal.row_text(24), "the cursor is here");

    const size_t before = sim().line_output.size();
    door_clear_screen();
    // Feeds only the bytes of the clear: the terminal keeps its state between calls, and the old
    // page must not be drawn a second time.
    terminal.feed(sim().line_output.substr(before));
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(terminal.row_text(row), "") << "row " << row;
    EXPECT_EQ(terminal.cursor_row(), 0);
    EXPECT_EQ(terminal.cursor_column(), 0);
    // The next page starts at the top, in the colour that was set.
    const size_t cleared = sim().line_output.size();
    door_set_colour(0x0E);
    door_send_string("page two");
    terminal.feed(sim().line_output.substr(cleared));
    EXPECT_EQ(terminal.row_text(0), "page two");
    EXPECT_EQ(terminal.attribute(0, 0), 0x0E);
}

TEST_F(output_test, avatar_clear_screen_keeps_the_callers_colour)
{
    begin_session(2400, false, true);
    caller_terminal terminal(caller_terminal::mode::avatar);
    door_set_colour(0x0A);
    door_clear_screen();
    door_send_string("after");
    terminal.feed(sim().line_output);
    EXPECT_EQ(terminal.row_text(0), "after");
    EXPECT_EQ(terminal.attribute(0, 0), 0x0A);
    // An AVATAR terminal goes back to its default colour on 0C, so 16 01 0A is sent once more
    // after it. The literal is split before "after" because its a is a hex digit and would be read
    // as part of \x0A.
    EXPECT_EQ(sim().line_output,
              std::string("\x16\x01\x0A\x0C\x16\x01\x0A"
                          "after"));
}

TEST_F(output_test, a_local_session_makes_no_fossil_call_and_still_shows_the_text)
{
    // A speed of 0 makes the session local.
    begin_session(0, true);
    door_set_colour(14);
    door_send_string("Hello\n\r");
    door_clear_screen();
    door_printf("%d matches", 3);
    EXPECT_TRUE(sim().line_calls.empty());
    EXPECT_EQ(row_text(1, 1, 9), "3 matches");
    EXPECT_EQ(cell(1, 1).attribute, 14);
}

TEST_F(output_test, a_remote_session_sends_every_byte_in_order_through_the_driver)
{
    begin_session(9600);
    door_session.port = 2;
    std::string text;
    for (int line = 1; line <= 24; ++line)
        text += "Line " + std::to_string(line) + "\n\r";
    text += std::string(85, 'w'); // wraps at column 80
    door_send_string(text.c_str());

    // The bytes that reached the line and those added up from the single calls must both equal the
    // text, so none may be lost, doubled or moved between calls.
    EXPECT_EQ(sim().line_output, text);
    EXPECT_EQ(transmitted(), text);
    for (const sim_line_call& call : sim().line_calls)
        EXPECT_EQ(call.port, 2);
    // The window of rows 1 to 23 scrolled three times; rows 24 and 25 were never touched.
    EXPECT_EQ(row_text(1, 1, 6), "Line 4");
    EXPECT_EQ(row_text(21, 1, 7), "Line 24");
    EXPECT_EQ(row_text(22), std::string(80, 'w'));
    EXPECT_EQ(row_text(23, 1, 6), "wwwww ");
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_EQ(row_text(25), std::string(80, ' '));
}

TEST_F(output_test, a_send_without_echo_reaches_only_the_caller)
{
    begin_session(2400);
    door_send("abc", 3, false);
    EXPECT_EQ(sim().line_output, "abc");
    EXPECT_EQ(row_text(1, 1, 3), "   ");
}

TEST_F(output_test, com0_is_port_minus_one_widened_with_its_sign)
{
    begin_session(2400);
    door_session.port = -1;
    door_send_string("x");
    // The loop below would pass on an empty list, so there has to be a call first.
    ASSERT_FALSE(sim().line_calls.empty());
    for (const sim_line_call& call : sim().line_calls)
        EXPECT_EQ(call.port, -1);
}

TEST_F(output_test, printf_cuts_a_long_text_to_254_characters)
{
    begin_session(2400);
    // The 300 letters alone pass the limit, so neither the bar nor the 42 after them is sent.
    const std::string long_text(300, 'z');
    door_printf("%s|%d", long_text.c_str(), 42);
    EXPECT_EQ(sim().line_output, std::string(254, 'z'));

    sim().line_output.clear();
    door_printf("%s of %s at %u baud", "John Smith", "Leeds", 2400u);
    EXPECT_EQ(sim().line_output, "John Smith of Leeds at 2400 baud");
}
