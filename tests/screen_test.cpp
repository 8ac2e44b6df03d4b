// The local screen model: writing, scrolling, windows and clears.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/screen/screen.h"

using namespace doorkit;

namespace {

// Each test gets a fresh fixture, so SetUp's reset gives it a screen untouched by the tests before
// it.
struct screen_test : ::testing::Test {
    screen_model screen;
    void SetUp() override { screen_reset(screen); }

    std::string row(int r, int column = 1, int count = screen_columns) const
    {
        // One char more than a full row, for the terminator. The buffer is returned as a C string,
        // so a NUL cell would cut the result short, which is why tests of NUL cells look at the
        // cells array directly.
        char text[screen_columns + 1];
        screen_row_text(screen, r, column, count, text);
        return text;
    }
};

// One byte put at a known place in the window, with the cursor and bell count that must follow.
// Columns and rows count from 1 at the window's corner, so the window's right edge is column 20
// and its last row is 5.
struct control_case {
    const char* name;
    int column, row; // the cursor before, relative to the window 11..30 x 5..9
    uint8_t byte;
    int after_column, after_row;
    uint32_t bells;
    // The NUL row also has 0 here, so the test tells it from "none" by looking at the byte.
    uint8_t shown; // the character left at the old place, 0 for none
};

constexpr control_case control_cases[] = {
    {"bell rings and stays", 4, 2, 7, 4, 2, 1, 0},
    {"backspace moves left", 4, 2, 8, 3, 2, 0, 0},
    {"backspace stops at the left edge", 1, 2, 8, 1, 2, 0, 0},
    {"line feed moves down only", 4, 2, 10, 4, 3, 0, 0},
    {"carriage return goes to the left edge", 4, 2, 13, 1, 2, 0, 0},
    {"form feed is a character", 4, 2, 0x0C, 5, 2, 0, 0x0C},
    {"nul is a character", 4, 2, 0x00, 5, 2, 0, 0x00},
    {"tab is a character", 4, 2, 0x09, 5, 2, 0, 0x09},
    {"the last column wraps at once", 20, 2, 'x', 1, 3, 0, 'x'},
};

} // namespace

TEST_F(screen_test, control_characters_follow_the_console_rules)
{
    for (const control_case& c : control_cases) {
        SCOPED_TRACE(c.name);
        screen_reset(screen);
        screen_set_window(screen, 11, 5, 30, 9);
        screen_move_cursor(screen, c.column, c.row);
        // Two conversions in one: the window's corner is added to the relative place, then the
        // 1-based result becomes an array index. Column 4 is screen column 14 and index 11 + 4 - 2
        // = 13.
        const screen_cell before = screen.cells[5 + c.row - 2][11 + c.column - 2];
        screen_put_char(screen, c.byte);
        // The model keeps its cursor in screen coordinates, so it is turned back to window ones
        // here: column 14 gives 14 - 11 + 1 = 4.
        EXPECT_EQ(screen.column - screen.left + 1, c.after_column);
        EXPECT_EQ(screen.row - screen.top + 1, c.after_row);
        EXPECT_EQ(screen.bells, c.bells);
        const screen_cell after = screen.cells[5 + c.row - 2][11 + c.column - 2];
        // A NUL is drawn as a character, so its 0 is checked as a real cell value. For the other
        // zeros the old cell must still hold what it held before the byte.
        if (c.shown != 0 || c.byte == 0)
            EXPECT_EQ(after.character, c.shown);
        else
            EXPECT_EQ(after.character, before.character);
    }
}

TEST_F(screen_test, text_wraps_at_the_window_edge_and_scrolls_inside_it)
{
    // Landmarks outside the window to come: "left" fills columns 1 to 4, right beside its left
    // edge, and "status" lies on a row below it. A scroll that moved whole rows would shift them.
    screen_move_cursor(screen, 1, 2);
    screen_put_text(screen, "left");
    screen_move_cursor(screen, 1, 25);
    screen_put_text(screen, "status");
    // No cursor move follows, so the rows expected below also depend on the window call putting
    // the cursor in the window's corner, column 5 of row 2.
    screen_set_window(screen, 5, 2, 14, 4); // ten columns, three rows
    screen.attribute = 0x1E;

    // The first ten wrap to the second row, the next ten to the third, the line feed scrolls.
    screen_put_text(screen, "0123456789abcdefghij\n\rline 3");
    // The digits were on row 2 and the letters on row 3. The letters' last character wrapped the
    // cursor to row 4, the window's bottom, so the line feed pushed the digits out, moved the
    // letters up and left rows 3 and 4 blank.
    EXPECT_EQ(row(2, 5, 10), "abcdefghij");
    EXPECT_EQ(row(3, 5, 10), "          ");
    EXPECT_EQ(row(4, 5, 10), "line 3    ");
    EXPECT_EQ(screen.cells[3][12].attribute, 0x1E); // the fresh row is in the current attribute
    EXPECT_EQ(screen.row, 4);
    // Six characters from column 5 leave the cursor at 5 + 6 = 11.
    EXPECT_EQ(screen.column, 11);
    // Nothing outside the window moved.
    EXPECT_EQ(row(2, 1, 4), "left");
    EXPECT_EQ(row(25, 1, 6), "status");
    EXPECT_EQ(row(1), std::string(80, ' '));
}

TEST_F(screen_test, writing_the_last_cell_of_the_window_scrolls_it)
{
    // The wrap happens as soon as the last column is written, not at the next character, so this
    // single byte already moves the cursor past row 25 and scrolls its own '!' up to row 24.
    screen_move_cursor(screen, 80, 25);
    screen_put_char(screen, '!');
    EXPECT_EQ(row(24, 80, 1), "!");
    EXPECT_EQ(row(25, 80, 1), " ");
    EXPECT_EQ(screen.row, 25);
    EXPECT_EQ(screen.column, 1);
}

TEST_F(screen_test, clear_fills_only_the_window_in_the_current_attribute)
{
    // Ten characters stop well short of the right edge, so even the text on row 25 causes no
    // scroll.
    for (int r = 1; r <= 25; ++r) {
        screen_move_cursor(screen, 1, r);
        screen_put_text(screen, "##########");
    }
    screen_set_window(screen, 1, 1, 80, 23);
    screen.attribute = 0x17;
    // Away from the corner, so that the cursor checks at the end show that the clear itself sends
    // it home.
    screen_move_cursor(screen, 5, 5);
    screen_clear_window(screen);
    EXPECT_EQ(row(1, 1, 10), "          ");
    EXPECT_EQ(row(23, 1, 10), "          ");
    // Row 23, column 80: the window's last cell, where a fill that stops one short would show.
    EXPECT_EQ(screen.cells[22][79].attribute, 0x17);
    EXPECT_EQ(row(24, 1, 10), "##########");
    // Row 24 was written before the attribute changed and lies just below the window, so it keeps
    // the 0x07 it had after the reset.
    EXPECT_EQ(screen.cells[23][0].attribute, 0x07);
    EXPECT_EQ(screen.column, 1);
    EXPECT_EQ(screen.row, 1);
}

TEST_F(screen_test, places_off_the_window_or_screen_are_ignored)
{
    screen_set_window(screen, 1, 1, 80, 23);
    screen_move_cursor(screen, 3, 4);
    // Row 24 exists on the screen but not in the window. The move is dropped whole, not clamped to
    // row 23, and the same goes for the two bad columns after it.
    screen_move_cursor(screen, 1, 24); // below the window
    screen_move_cursor(screen, 81, 1);
    screen_move_cursor(screen, 0, 1);
    EXPECT_EQ(screen.column, 3);
    EXPECT_EQ(screen.row, 4);

    // In turn: left too small, right too large, bottom too large, left past right, top past
    // bottom. None has bottom 23, so the check on bottom below would notice if one of them were
    // taken.
    for (auto [l, t, r, b] : {std::array{0, 1, 80, 25},
                              {1, 1, 81, 25},
                              {1, 1, 80, 26},
                              {10, 1, 9, 25},
                              {1, 10, 80, 9}}) {
        screen_set_window(screen, l, t, r, b);
        EXPECT_EQ(screen.left, 1);
        EXPECT_EQ(screen.bottom, 23);
    }
}

TEST_F(screen_test, saved_cells_come_back_exactly)
{
    screen.attribute = 0x70;
    screen_move_cursor(screen, 1, 24);
    screen_put_text(screen, "Security: 10");
    // Two bytes a cell, the character and then its attribute, row by row: 80 * 25 * 2 = 4000
    // bytes. Row 24 starts at byte 23 * 80 * 2 = 3680.
    uint8_t saved[screen_columns * screen_rows * 2];
    ASSERT_TRUE(screen_save_rect(screen, 1, 1, 80, 25, saved));
    EXPECT_EQ(saved[(23 * 80) * 2], 'S');
    EXPECT_EQ(saved[(23 * 80) * 2 + 1], 0x70);

    // A different attribute for the clear, so the restore has to bring back the attributes as well
    // as the characters.
    screen.attribute = 0x07;
    screen_clear_window(screen);
    ASSERT_TRUE(screen_restore_rect(screen, 1, 1, 80, 25, saved));
    EXPECT_EQ(row(24, 1, 12), "Security: 10");
    EXPECT_EQ(screen.cells[23][0].attribute, 0x70);

    // One cell, straight into the corner, moves no cursor and scrolls nothing.
    const uint8_t blank[2] = {' ', 0x70};
    screen_move_cursor(screen, 3, 3);
    ASSERT_TRUE(screen_restore_rect(screen, 80, 25, 80, 25, blank));
    EXPECT_EQ(screen.cells[24][79].attribute, 0x70);
    // If writing the corner had scrolled the screen as screen_put_char does, this text would now
    // be on row 23.
    EXPECT_EQ(row(24, 1, 12), "Security: 10");
    EXPECT_EQ(screen.column, 3);

    EXPECT_FALSE(screen_save_rect(screen, 1, 1, 81, 25, saved));
    EXPECT_FALSE(screen_restore_rect(screen, 0, 1, 80, 25, saved));
}

namespace {

struct put_window {
    const char* name;
    int left, top, right, bottom;
    int column, row; // the cursor before, relative to the window
};

constexpr put_window put_windows[] = {
    {"full screen", 1, 1, 80, 25, 1, 1},
    {"full screen, cursor at the right edge", 1, 1, 80, 25, 80, 3},
    {"full screen, cursor at the bottom row", 1, 1, 80, 25, 75, 25},
    {"full screen, cursor in the last cell", 1, 1, 80, 25, 80, 25},
    {"small window", 11, 5, 20, 7, 4, 2},
    {"small window, cursor at the right edge", 11, 5, 20, 7, 10, 1},
    {"small window, cursor at the bottom row", 11, 5, 20, 7, 1, 3},
    {"one column", 40, 3, 40, 9, 1, 4},
    {"one column, one row", 80, 25, 80, 25, 1, 1},
    {"one row", 1, 25, 80, 25, 78, 1},
};

// Bytes that reach the edges and rules: runs that fill a row exactly or pass it, controls
// between and inside runs, NUL and the bytes next to the control ones shown as characters.
std::string put_strings[] = {
    "",
    "x",
    "hello",
    std::string(10, '#'),
    std::string(11, '#'),
    std::string(80, '='),
    std::string(81, '='),
    std::string(400, '%'),
    std::string(2100, '~'),
    "line one\r\nline two\r\nline three",
    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
    "abc\x07\x07"
    "def\x07",
    "\b\b\bab\b\bcd\b",
    "ab\rcd\r\r\nef",
    std::string("a\0b\0\0c", 6),
    std::string("\0\x01\x06\x09\x0b\x0c\x0e\x1b\x7f\x80\xfe\xff", 12),
    "0123456789012345678901234567890123456789\b\bxy\n\r\x07\x07zz",
    std::string(79, 'a') + "\b\bbc" + std::string(5, 'd') + "\r\n" + std::string(200, 'e'),
    std::string(9, 'f') + "\n" + std::string(2, 'g') + "\x07\r" + std::string(300, 'h'),
};

// Neighbouring cells differ by one letter and neighbouring rows by seven: row 1 starts with 'I'
// and row 2 with 'P'. The attribute is the row number, so a cell carried to another row is
// recognisable.
void start(screen_model& screen, const put_window& w)
{
    screen_reset(screen);
    // Text already on the screen, so that a scroll and a wrong cell both show.
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column)
            screen.cells[row - 1][column - 1] = screen_cell{
                static_cast<uint8_t>('A' + (row * 7 + column) % 26), static_cast<uint8_t>(row)};
    // The window comes first, because the cursor place is relative to it.
    screen_set_window(screen, w.left, w.top, w.right, w.bottom);
    screen_move_cursor(screen, w.column, w.row);
    // 0x1E is 30, above the row numbers 1 to 25 used as attributes, so a newly written or
    // scrolled-in cell differs from the old one even when the letter is the same.
    screen.attribute = 0x1E;
    // Set last, so that the calls above cannot disturb the starting count. Like the two bells, it
    // is not zero, which shows that the counts are added to and not overwritten.
    screen.generation = 5;
    screen.bells = 2;
}

} // namespace

TEST(screen_put_bytes_test, gives_the_screen_that_each_byte_in_turn_gives)
{
    for (const put_window& w : put_windows)
        for (const std::string& text : put_strings) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(text.size()) +
                         " bytes: " + text.substr(0, 24));
            screen_model at_once, by_byte;
            start(at_once, w);
            start(by_byte, w);
            // A move off the window is silently ignored, so a mistake in the table would otherwise
            // test some other place without notice. For the first small window, column 4 must be
            // 11 + 4 - 1 = 14.
            ASSERT_EQ(at_once.column, w.left + w.column - 1);
            ASSERT_EQ(at_once.row, w.top + w.row - 1);
            screen_put_bytes(at_once, text.data(), text.size());
            for (const char byte : text)
                screen_put_char(by_byte, static_cast<uint8_t>(byte));
            // Compares the whole screen, so a stray write outside the window is found too.
            EXPECT_EQ(std::memcmp(at_once.cells, by_byte.cells, sizeof at_once.cells), 0);
            EXPECT_EQ(at_once.column, by_byte.column);
            EXPECT_EQ(at_once.row, by_byte.row);
            EXPECT_EQ(at_once.bells, by_byte.bells);
            EXPECT_EQ(at_once.attribute, by_byte.attribute);
            EXPECT_EQ((std::array{at_once.left, at_once.top, at_once.right, at_once.bottom}),
                      (std::array{by_byte.left, by_byte.top, by_byte.right, by_byte.bottom}));
            // One bump for the call when any cell changed, none when none did.
            const bool cells_changed = by_byte.generation != 5;
            // The byte-by-byte count may rise many times for one string, so it only tells whether
            // anything changed and is not compared directly.
            EXPECT_EQ(at_once.generation, cells_changed ? 6u : 5u);
        }
}

TEST(screen_put_bytes_test, a_call_bumps_the_generation_once_and_only_for_changed_cells)
{
    struct generation_case {
        const char* name;
        std::string bytes;
        int column, row; // the cursor before, in the full screen
        uint32_t bumps;
    };
    // The 5000 characters fill 62 rows of 80 and 40 cells of another, scrolling many times, yet
    // count as one bump.
    const generation_case cases[] = {
        {"nothing", "", 1, 1, 0},
        {"bells, returns, backspaces and line feeds above the bottom", "\x07\r\b\n\n", 5, 3, 0},
        {"a line feed at the bottom scrolls", "\n", 5, 25, 1},
        {"many rows of text and scrolls", std::string(5000, 'z') + "\r\n\n", 1, 1, 1},
        {"a NUL is a character", std::string(1, '\0'), 1, 1, 1},
    };
    for (const generation_case& c : cases) {
        SCOPED_TRACE(c.name);
        screen_model screen;
        screen_reset(screen);
        screen_move_cursor(screen, c.column, c.row);
        screen_put_bytes(screen, c.bytes.data(), c.bytes.size());
        // Compared with the bare number of bumps, so the reset must have put the generation at 0.
        EXPECT_EQ(screen.generation, c.bumps);
    }
}

TEST(console_test, put_bytes_shows_a_nul_and_goes_past_it)
{
    // The console's screen is shared by the whole process, so what earlier tests left has to go
    // first.
    screen_reset(console_screen());
    console_move_cursor(1, 3);
    // The length is passed because the text holds a NUL, where a C string would end after 'a'. Of
    // the five bytes four take a cell and the bell takes none, which leaves the cursor in column
    // 5.
    console_put_bytes("a\0b\ac", 5);
    const screen_model& screen = console_screen();
    EXPECT_EQ(screen.cells[2][0].character, 'a');
    EXPECT_EQ(screen.cells[2][1].character, 0);
    EXPECT_EQ(screen.cells[2][2].character, 'b');
    EXPECT_EQ(screen.cells[2][3].character, 'c');
    EXPECT_EQ(screen.column, 5);
    EXPECT_EQ(screen.bells, 1u);
}

TEST(console_test, text_info_gives_the_cursor_relative_to_the_window)
{
    screen_reset(console_screen());
    console_set_window(5, 2, 14, 4);
    console_set_attribute(0x1F);
    // Relative to the window: the screen model's own cursor is then at column 7, row 3. The info
    // must give 3 and 2 back, while its window corners stay in screen coordinates.
    console_move_cursor(3, 2);
    const console_text_info info = console_read_text_info();
    EXPECT_EQ((std::array{info.left, info.top, info.right, info.bottom}),
              (std::array<uint8_t, 4>{5, 2, 14, 4}));
    EXPECT_EQ(info.attribute, 0x1F);
    EXPECT_EQ(info.column, 3);
    EXPECT_EQ(info.row, 2);
}
