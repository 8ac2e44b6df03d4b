// Screen calls as a caller's terminal shows them, checked through libvterm.
#include <functional>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "platform/screen/screen_codes.h"
#include "tests/caller_terminal.h"
#include "tests/kit_fixture.h"

namespace {

// Runs the screen calls for an ANSI, an AVATAR and a plain caller and compares what they put on
// the simulated line with the exact bytes expected. Where the look of the screen matters, the same
// bytes are fed to a caller_terminal, and the local screen is then held against it cell by cell.
// Tests that loop over a table call SetUp() and then begin() for each case, because the
// comparisons take line_output from its start. The last two tests need no session: they put bytes
// straight into a screen_model and look at its cells and cursor.
enum class mode { ansi, avatar, plain };

// Plain falls through to the ANSI terminal; the one caller of this passes only ansi and avatar.
caller_terminal::mode terminal_for(mode m)
{
    return m == mode::avatar ? caller_terminal::mode::avatar : caller_terminal::mode::ansi;
}

// Taking the array by reference keeps its length, so zero bytes inside the text survive; n counts
// the closing NUL, hence n - 1. "\x16\x08\x00\x00*" gives five bytes here, where a std::string
// made from the bare pointer would stop after two.
template <size_t n> std::string bytes(const char (&text)[n]) { return std::string(text, n - 1); }

class door_screen_test : public kit_test {
protected:
    // A plain caller is the one for whom both flags are false.
    static void begin(mode m) { begin_session(2400, m == mode::ansi, m == mode::avatar); }

    // The local screen against the caller's, cell by cell, over the door's window.
    static void expect_same_screens(const caller_terminal& terminal, int rows = 23)
    {
        for (int row = 1; row <= rows; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            std::string local = row_text(row);
            // The terminal's row text comes without trailing blanks, so the local row loses its
            // own. On an all-blank row the search gives npos, npos + 1 wraps to 0, and the whole
            // string is erased.
            local.erase(local.find_last_not_of(' ') + 1);
            // Local rows and columns count from 1, the terminal's from 0. A failed ASSERT leaves
            // only this helper; the test that called it carries on.
            ASSERT_EQ(local, terminal.row_text(row - 1));
            for (int column = 1; column <= screen_columns; ++column) {
                // The colour under a blank is not compared, so a test that cares about the colour
                // of cleared cells has to check it itself.
                if (cell(column, row).character != ' ') {
                    ASSERT_EQ(int{cell(column, row).attribute},
                              int{terminal.attribute(row - 1, column - 1)})
                        << "column " << column;
                }
            }
        }
    }
};

struct call_case {
    const char* name;
    std::function<void()> call;
    // The bytes expected on the line in each mode; an empty string means that the call must send
    // nothing.
    std::string ansi, avatar, plain;
};

} // namespace

TEST_F(door_screen_test, each_call_sends_what_the_callers_terminal_takes)
{
    const std::string dashes(300, '-');
    // AVATAR moves one step per code pair and has one byte for a repeat count, so 300 dashes go
    // out as 255 (\xff) and 45 (\x2d). Pipe codes change one half of the colour: |14 gives 0x0e,
    // and |17 after it keeps the yellow and gives 0x1e. |99 and |2| are no codes and stay text in
    // all three modes. Literals are split where the next letter, such as a or b, would be read as
    // another hex digit.
    const call_case cases[] = {
        {"set cursor", [] { door_set_cursor(5, 10); }, "\x1b[5;10H", "\x16\x08\x05\x0a", ""},
        {"clear to end of line", [] { door_clear_eol(); }, "\x1b[K", "\x16\x07", ""},
        {"cursor up",
         [] { door_cursor_move(door_up, 3); },
         "\x1b[3A",
         "\x16\x03\x16\x03\x16\x03",
         ""},
        {"cursor down", [] { door_cursor_move(door_down, 2); }, "\x1b[2B", "\x16\x04\x16\x04", ""},
        {"cursor left", [] { door_cursor_move(door_left, 1); }, "\x1b[1D", "\x16\x05", ""},
        {"cursor right",
         [] { door_cursor_move(door_right, 12); },
         "\x1b[12C",
         std::string(12, 'x'),
         ""},
        {"no move", [] { door_cursor_move(door_right, 0); }, "", "", ""},
        {"repeat", [] { door_repeat('-', 300); }, dashes, "\x19-\xff\x19-\x2d", dashes},
        {"repeat 255",
         [] { door_repeat('=', 255); },
         std::string(255, '='),
         "\x19=\xff",
         std::string(255, '=')},
        {"repeat none", [] { door_repeat('=', 0); }, "", "", ""},
        {"pipe codes",
         [] { door_print_coded("|14Hi|17!|99|2|"); },
         "\x1b[0;1;33;40mHi\x1b[44m!|99|2|",
         bytes("\x16\x01\x0eHi\x16\x01\x1e!|99|2|"),
         "Hi!|99|2|"},
        {"pipe code 00 and 23",
         [] { door_print_coded("|00a|23b"); },
         "\x1b[0;0;30;40ma\x1b[47mb",
         bytes("\x16\x01\x00"
               "a\x16\x01\x70"
               "b"),
         "ab"},
    };
    // Right moves in AVATAR: the code pair twelve times.
    std::string right;
    for (int i = 0; i < 12; ++i)
        right += "\x16\x06";
    for (const call_case& c : cases) {
        for (const mode m : {mode::ansi, mode::avatar, mode::plain}) {
            SCOPED_TRACE(testing::Message() << c.name << " in mode " << static_cast<int>(m));
            // The framework has run SetUp() once for the whole test; running it again per mode
            // keeps one mode's output and colour out of the next comparison.
            SetUp();
            begin(m);
            c.call();
            std::string expected = m == mode::ansi     ? c.ansi
                                   : m == mode::avatar ? c.avatar
                                                       : c.plain;
            // The match is on the case's name, so a rename in the table has to be made here too.
            if (m == mode::avatar && std::string(c.name) == "cursor right")
                expected = right;
            EXPECT_EQ(sim().line_output, expected);
        }
    }
}

TEST_F(door_screen_test,
       long_avatar_moves_go_out_in_pieces_and_a_far_cursor_stops_at_the_last_place)
{
    begin(mode::avatar);
    door_cursor_move(door_down, 100);
    std::string down;
    for (int i = 0; i < 100; ++i)
        down += "\x16\x04";
    // All 100 pairs are sent, although the local cursor can go no further than the window's last
    // row.
    EXPECT_EQ(sim().line_output, down);
    EXPECT_EQ(console_read_text_info().row, 23); // the door's window ends at row 23

    SetUp();
    begin(mode::avatar);
    door_set_cursor(400, -3);
    // Row 400 is cut to 25 (\x19) and column -3 raised to 1. The caller's screen has 25 rows while
    // the local window has 23, so the two cursors end on different rows.
    EXPECT_EQ(sim().line_output, "\x16\x08\x19\x01");
    EXPECT_EQ(console_read_text_info().row, 23);
    EXPECT_EQ(console_read_text_info().column, 1);
}

// A place off the caller's screen is held to its edge on both axes: the drop file's columns
// (80 when it gives none), and its rows, never fewer than a BBS screen's 25.
TEST_F(door_screen_test, a_cursor_place_is_held_to_the_callers_screen)
{
    struct place_case {
        int row, column;
        int8_t width; // screen_width as the drop file gave it; 0 for none
        int16_t rows; // screen_length
        std::string ansi;
    };
    // The limits are worked out per axis. With 23 rows given, the limit is still 25, so row 30
    // becomes 25; with 48 rows and 40 columns, 50, 50 becomes 48, 40. 300 rows are more than a
    // byte holds, so the row stops at 255.
    const place_case cases[] = {
        {-5, 200, 0, 23, "\x1b[1;80H"},
        {0, 0, 0, 23, "\x1b[1;1H"},
        {30, 81, 0, 23, "\x1b[25;80H"},
        {25, 80, 0, 23, "\x1b[25;80H"},
        {50, 50, 40, 48, "\x1b[48;40H"},
        {300, 300, 127, 300, "\x1b[255;127H"}, // an AVATAR place is one byte: no more
        {10, 100, -124, 23, "\x1b[10;80H"},    // a width past the field's range is none
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        SetUp();
        begin(mode::ansi);
        // Written straight into the session once it has begun, and before the cursor call whose
        // limits they set.
        door_session.screen_width = c.width;
        door_session.screen_length = c.rows;
        door_set_cursor(c.row, c.column);
        EXPECT_EQ(sim().line_output, c.ansi);
    }
}

TEST_F(door_screen_test, the_local_screen_follows_the_cursor_and_clear_as_the_callers_does)
{
    for (const mode m : {mode::ansi, mode::avatar}) {
        SCOPED_TRACE(static_cast<int>(m));
        SetUp();
        begin(m);
        caller_terminal terminal(terminal_for(m));
        door_set_colour(door_colour::light_grey);
        door_send_string("first row, all of it\n\rsecond row, all of it\n\rthird");
        // From here the cursor goes to row 1, column 7; the clear leaves "first ", and the moves
        // lead to row 2, column 9. The second clear leaves "second r" and X lands in column 9.
        // Four left and one up from column 10 is row 1, column 6, where Y replaces the blank and
        // the stars follow.
        door_set_cursor(1, 7);
        door_clear_eol();
        door_cursor_move(door_down, 1);
        door_cursor_move(door_right, 2);
        door_set_colour(door_colour::on(door_colour::yellow, door_colour::blue));
        // Clearing fills with the colour in force, so the new colour must be set before this call
        // for the checks of column 41 to hold.
        door_clear_eol();
        door_send_string("X");
        door_cursor_move(door_left, 4);
        door_cursor_move(door_up, 1);
        door_send_string("Y");
        door_repeat('*', 3);
        terminal.feed(sim().line_output);

        EXPECT_EQ(terminal.row_text(0), "firstY***");
        EXPECT_EQ(terminal.row_text(1), "second rX");
        EXPECT_EQ(terminal.attribute(1, 8),
                  door_colour::on(door_colour::yellow, door_colour::blue));
        EXPECT_EQ(terminal.attribute(1, 40),
                  door_colour::on(door_colour::yellow, door_colour::blue)); // the cleared rest
        EXPECT_EQ(terminal.row_text(2), "third");
        expect_same_screens(terminal);
        EXPECT_EQ(console_read_text_info().row, terminal.cursor_row() + 1);
        EXPECT_EQ(console_read_text_info().column, terminal.cursor_column() + 1);
        EXPECT_EQ(cell(41, 2).attribute, door_colour::on(door_colour::yellow, door_colour::blue));
    }
}

TEST_F(door_screen_test, a_plain_caller_gets_text_and_repeats_but_no_cursor_and_no_colour)
{
    begin(mode::plain);
    door_send_string("abc");
    door_set_cursor(10, 10);
    door_cursor_move(door_left, 2);
    door_clear_eol();
    door_print_coded("|12red");
    door_repeat('.', 2);
    // Only the two texts and the repeat reach the line; the pipe code is taken out of the text
    // even though no colour is sent for it.
    EXPECT_EQ(sim().line_output, "abcred..");
    // The local screen shows what the caller sees: the cursor stayed, nothing was cleared.
    EXPECT_EQ(row_text(1, 1, 9), "abcred.. ");
    // Column 4 holds the r of "red", which keeps light grey although |12 came before it.
    EXPECT_EQ(cell(4, 1).attribute, door_colour::light_grey);
}

namespace {

// An ANSI screen as drawing programs save it: the codes, an 80-column row, the Ctrl-Z that
// ends the screen, then the SAUCE record, which is no part of it.
std::string ansi_screen()
{
    std::string screen = "\x1b[2J\x1b[1;1H\x1b[0;1;33;44m  Main Menu  \x1b[0m\r\n\r\n";
    screen +=
        "\x1b[32m[\x1b[1;37mA\x1b[0;32m] \x1b[36mArticles\x1b[5;20H\x1b[35mfifth row, column 20";
    // After 80 characters the wrap is still pending, so the CR LF leads to row 8. A cursor that
    // wrapped at once would end on row 9, and the text below would be one row too low.
    screen += "\x1b[7;1H" + std::string(80, '=') + "\r\n"; // a full row, then the next begins
    // Eleven characters, "spills over", fit in columns 70 to 80; " the edge" wraps to row 11.
    screen += "\x1b[1;31mafter the full row\x1b[K\x1b[10;70H\x1b[44mspills over the edge\x1b[0m";
    // "saved" ends with the cursor in column 10; three up and two right puts "up" at row 9, column
    // 12. The closing two codes have no visible effect on the text, and the local screen must not
    // print any part of them.
    screen += "\x1b[12;5Hsaved\x1b[3A\x1b[2Cup\x1b[12;10H back\x1b[?25l\x1b[=3h";
    return screen;
}

std::string sauce_record()
{
    std::string sauce = "SAUCE00Main Menu";
    sauce.resize(128, ' ');
    sauce[100] = '\x1b'; // codes in the record must not reach the caller either
    // The Ctrl-Z goes in front after the resize, so the record itself keeps its 128 bytes.
    return "\x1a" + sauce;
}

} // namespace

TEST_F(door_screen_test,
       an_ansi_screen_goes_out_up_to_its_ctrl_z_and_the_local_screen_shows_it_as_the_caller_does)
{
    begin(mode::ansi);
    sim_put_file("MENU.ANS", ansi_screen() + sauce_record());
    sim_put_file("MENU.ASC", "the plain one");
    caller_terminal terminal;
    // The name is given in lower case and without an extension; the call picks the extension by
    // the caller's terminal, so MENU.ASC is passed over.
    EXPECT_TRUE(door_send_file("menu"));
    EXPECT_EQ(sim().line_output, ansi_screen());
    terminal.feed(sim().line_output);
    EXPECT_EQ(terminal.row_text(0), "  Main Menu");
    EXPECT_EQ(terminal.row_text(7), "after the full row");
    EXPECT_EQ(terminal.row_text(4), std::string(19, ' ') + "fifth row, column 20");
    EXPECT_EQ(terminal.row_text(10), " the edge"); // wrapped at the last column
    EXPECT_EQ(terminal.row_text(11), "    saved back");
    expect_same_screens(terminal);
    EXPECT_EQ(console_read_text_info().row, terminal.cursor_row() + 1);
    EXPECT_EQ(console_read_text_info().column, terminal.cursor_column() + 1);

    // The file changed the caller's colour: the next colour goes out in full.
    const size_t before = sim().line_output.size();
    // The screen's last colour code was a reset, so light grey may already be in force at the
    // caller's end; the code must go out all the same.
    door_set_colour(door_colour::light_grey);
    EXPECT_EQ(sim().line_output.substr(before), "\x1b[0;0;37;40m");
}

TEST_F(door_screen_test, an_avatar_screen_is_shown_locally_as_the_avatar_caller_sees_it)
{
    begin(mode::avatar);
    // The dashes fill row 3, columns 5 to 24, and ! follows in column 25. One up and two left puts
    // ^ at row 2, column 24. The clear from row 2, column 4 then removes it along with the rest of
    // "cleared?", leaving "cle". Two right and three down puts x at row 5, column 6.
    const std::string screen =
        bytes("\x0c\x16\x01\x1eTitle\x16\x08\x03\x05\x19-\x14\x16\x01\x0c!\x16\x03\x16\x05"
              "\x16\x05^\x16\x08\x02\x01"
              "cleared?\x16\x08\x02\x04\x16\x07\x16\x06\x16\x06"
              "\x16\x04\x16\x04\x16\x04"
              "x");
    sim_put_file("LOGO.AVT",
                 screen + "\x1a"
                          "SAUCE00");
    sim_put_file("LOGO.ANS", "\x1b[31mthe ANSI one");
    caller_terminal terminal(caller_terminal::mode::avatar);
    EXPECT_TRUE(door_send_file("logo"));
    EXPECT_EQ(sim().line_output, screen);
    terminal.feed(sim().line_output);
    EXPECT_EQ(terminal.row_text(0), "Title");
    EXPECT_EQ(terminal.row_text(1), "cle");
    EXPECT_EQ(terminal.row_text(2), "    --------------------!");
    expect_same_screens(terminal);
    EXPECT_EQ(console_read_text_info().row, terminal.cursor_row() + 1);
}

TEST_F(door_screen_test,
       each_caller_gets_the_first_screen_its_terminal_takes_and_a_missing_one_sends_nothing)
{
    struct file_case {
        mode caller;
        std::vector<std::string> files;
        const char* sent; // nullptr: no screen
    };
    // An AVATAR caller is offered AVT, then ANS, then ASC; an ANSI caller ANS, then ASC; a plain
    // caller ASC alone. A file the terminal can't take is not sent even when it is the only one
    // there.
    const file_case cases[] = {
        {mode::ansi, {"AVT", "ANS", "ASC"}, "ANS"},
        {mode::ansi, {"AVT", "ASC"}, "ASC"},
        {mode::ansi, {"AVT"}, nullptr},
        {mode::avatar, {"AVT", "ANS", "ASC"}, "AVT"},
        {mode::avatar, {"ANS", "ASC"}, "ANS"},
        {mode::avatar, {"ASC"}, "ASC"},
        {mode::plain, {"AVT", "ANS", "ASC"}, "ASC"},
        {mode::plain, {"AVT", "ANS"}, nullptr},
        {mode::plain, {}, nullptr},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.caller) << " " << testing::PrintToString(c.files));
        SetUp();
        begin(c.caller);
        // Each file's text names its own extension, so the bytes on the line show which file was
        // chosen.
        for (const std::string& extension : c.files)
            sim_put_file("ART\\NEWS." + extension, extension + " screen");
        const bool sent = door_send_file("art\\news");
        EXPECT_EQ(sent, c.sent != nullptr);
        EXPECT_EQ(sim().line_output, c.sent == nullptr ? "" : std::string(c.sent) + " screen");
        if (c.sent != nullptr) {
            EXPECT_EQ(row_text(1, 1, 10), std::string(c.sent) + " screen");
        }
    }
    SetUp();
    begin(mode::ansi);
    EXPECT_FALSE(door_send_file(std::string(120, 'n').c_str())); // too long for any name here
    EXPECT_EQ(sim().line_output, "");
}

TEST_F(door_screen_test, a_key_stops_a_screen_when_asked_and_stays_to_be_read)
{
    // This has to be longer than screen_file_chunk, or a stopped screen would look the same as a
    // complete one.
    const std::string long_screen(3000, 'z');
    for (const bool key_stops : {true, false}) {
        SCOPED_TRACE(key_stops);
        SetUp();
        begin(mode::ansi);
        sim_put_file("BIG.ANS", long_screen);
        sim().line_input.push_back('2'); // the caller's answer to the menu, typed ahead
        EXPECT_TRUE(door_send_file("big", key_stops));
        // The first piece goes out before the poll after it takes the key.
        EXPECT_EQ(sim().line_output.size(),
                  key_stops ? size_t{doorkit::screen_file_chunk} : long_screen.size());
        // Read back in both rounds: the key that stops a screen is not used up by stopping it.
        EXPECT_EQ(door_get_key(false), '2');
    }
}

TEST_F(door_screen_test, a_screen_is_sent_with_the_kernel_polled_so_a_lost_carrier_ends_it)
{
    sim_put_file("BIG.ANS", std::string(3000, 'z'));
    sim().carrier_after_transmits = 600;
    // The session begins inside sim_run(), which hands back the code the door ended with when the
    // carrier went.
    const int code = sim_run([] {
        begin(mode::ansi);
        door_send_file("big");
    });
    EXPECT_EQ(code, 1);
    EXPECT_LT(sim().line_output.size(), 3000u);
}

TEST(door_screen_codes, a_saved_cursor_comes_back)
{
    // libvterm takes ESC [ s for margins, so this one is checked on the model alone.
    screen_model screen;
    screen_reset(screen);
    screen_set_window(screen, 1, 1, 80, 23);
    doorkit::screen_codes codes;
    doorkit::screen_codes_begin(codes, true, false);
    // The cursor is saved at row 12, column 10, right after "saved". "up" is then written at row
    // 9, column 12, and the restore brings " back" to row 12 again.
    for (char c : std::string("\x1b[12;5Hsaved\x1b[s\x1b[3A\x1b[2Cup\x1b[u back"))
        doorkit::screen_codes_put(screen, codes, static_cast<uint8_t>(c));
    char row[16];
    screen_row_text(screen, 12, 1, 14, row);
    EXPECT_STREQ(row, "    saved back");
    screen_row_text(screen, 9, 12, 2, row);
    EXPECT_STREQ(row, "up");
}

TEST(door_screen_codes, any_bytes_leave_the_cursor_inside_the_window)
{
    // Sequences cut off, numbers past any screen, codes broken by other codes.
    const std::string inputs[] = {
        "\x1b[99999;99999H*",
        "\x1b[0;0H*",
        "\x1b[;5H*",
        "\x1b[999A\x1b[999D*",
        "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;31m*",
        "\x1b[\x1b[5C*",
        "\x1b"
        "a*",
        bytes("\x16\x08\x00\x00*"),
        "\x16\x08\xff\xff*",
        "\x19*\xff\x19",
        "\x16",
        "\x1b[",
        "\x16\x01",
        "\x1b[1J\x1b[0J\x1b[1K\x1b[2K\x1b[5J*",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        screen_model screen;
        screen_reset(screen);
        screen_set_window(screen, 1, 1, 80, 23);
        doorkit::screen_codes codes;
        // Both code sets are switched on, so the ANSI and the AVATAR inputs can go through one
        // loop.
        doorkit::screen_codes_begin(codes, true, true);
        // The cast matters for \xff: where char is signed, it would otherwise reach the decoder as
        // a negative number.
        for (char c : input)
            doorkit::screen_codes_put(screen, codes, static_cast<uint8_t>(c));
        // Checked after the last byte, which for some inputs falls in the middle of a code; an
        // unfinished code must leave the cursor in bounds as well.
        EXPECT_GE(screen.row, 1);
        EXPECT_LE(screen.row, 23);
        EXPECT_GE(screen.column, 1);
        EXPECT_LE(screen.column, 80);
        // The cells count from 0, so index 23 is row 24, the first below the window.
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(screen.cells[23][column - 1].character, ' '); // the status rows untouched
    }
}
