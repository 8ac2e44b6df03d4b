// Editable input fields on ANSI, AVATAR and plain terminals.
#include <string>

#include "doorkit/door.h"
#include "kit/io/door_output.h"
#include "tests/caller_terminal.h"
#include "tests/kit_fixture.h"

namespace {

enum class mode { ansi, avatar, plain };

class door_fields_test : public kit_test {
protected:
    // Plain is what is left when both flags are false.
    static void begin(mode m) { begin_session(2400, m == mode::ansi, m == mode::avatar); }
    // Queues the keys on the simulated line before the call that reads them; a test has to include
    // the key that ends the call, such as \r for a field.
    static void caller_types(const std::string& keys)
    {
        for (char c : keys)
            sim().line_input.push_back(static_cast<uint8_t>(c));
    }
    // Rows count from 1 here, while caller_terminal counts from 0. On a blank row find_last_not_of
    // gives npos, npos + 1 wraps to 0, and the erase leaves an empty string.
    static std::string local_row(int row)
    {
        std::string text = row_text(row);
        return text.erase(text.find_last_not_of(' ') + 1);
    }
};

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

TEST_F(door_fields_test, an_answer_is_one_of_the_keys_blind_to_case_as_the_keys_spell_it)
{
    // x and a are not among the keys and are dropped; N matches n and comes back as n, the way the
    // list spells it. In the same way a typed q comes back as Q. An empty list returns 0 with
    // nothing queued, so it must not wait.
    begin(mode::ansi);
    caller_types("xaN");
    EXPECT_EQ(door_get_answer("YnQ"), 'n');
    caller_types("q");
    EXPECT_EQ(door_get_answer("YnQ"), 'Q');
    EXPECT_EQ(door_get_answer(""), 0);
    EXPECT_EQ(sim().line_output, ""); // nothing echoed
}

TEST_F(door_fields_test, an_answer_is_waited_for_with_the_kernel_polled)
{
    // The y is due at 4000, but the run has to end with code 4 before that. A wait that kept the
    // simulated time from moving on would never reach either.
    sim_schedule(sim_event{4000, sim_event_kind::caller_bytes, "y", 0});
    const int code = sim_run([] {
        begin(mode::ansi);
        door_get_answer("yn");
    });
    EXPECT_EQ(code, 4); // the inactivity timeout came first
}

TEST_F(door_fields_test, editing_moves_the_cursor_with_each_terminals_own_codes)
{
    struct bytes_case {
        mode m;
        std::string left; // one column left
    };
    const bytes_case cases[] = {
        {mode::ansi, "\x1b[1D"}, {mode::avatar, "\x16\x05"}, {mode::plain, "\b"}};
    for (const bytes_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.m));
        // The fixture is set up again for each row, because the checks compare the whole line
        // output and not just what this row added.
        SetUp();
        begin(c.m);
        // Eight characters and the closing NUL: the buffer needs one byte more than the maximum
        // length passed below.
        char text[9] = "abc";
        caller_types("d\b\x7fZ\r");
        EXPECT_EQ(door_edit_str(text, 8, 10, nullptr, 0), 13);
        EXPECT_STREQ(text, "abZ");
        // The field is drawn as nine cells, abc and six blanks, one cell more than the eight
        // characters allowed, and the cursor then goes back six. ANSI does that with one counted
        // code; AVATAR and plain repeat their single step.
        const std::string six_left = c.m == mode::ansi ? "\x1b[6D" : repeated(c.left, 6);
        // Rubbing out is a step left, a blank over the character and a step left again. Both \b
        // and \x7f do it: abc takes d, loses d and c, then takes Z, which makes abZ.
        const std::string rub = c.left + " " + c.left;
        EXPECT_EQ(sim().line_output, "abc      " + six_left + "d" + rub + rub + "Z");

        // Plain output is read by the terminal in its ANSI mode too, since it holds just text and
        // backspaces.
        caller_terminal terminal(c.m == mode::avatar ? caller_terminal::mode::avatar
                                                     : caller_terminal::mode::ansi);
        terminal.feed(sim().line_output);
        EXPECT_EQ(terminal.row_text(0), "abZ");
        EXPECT_EQ(terminal.cursor_column(), 3);
        EXPECT_EQ(local_row(1), "abZ");
        // The caller's terminal counts columns from 0 and the sysop's console from 1, so 3 and 4
        // are the same place.
        EXPECT_EQ(console_read_text_info().column, 4);
    }
}

TEST_F(door_fields_test, a_field_edits_its_default_and_shows_what_the_caller_sees_in_every_mode)
{
    struct edit_case {
        const char* name;
        const char* start;
        int max_length, width;
        const char* allowed;
        char mask;
        std::string keys;
        uint8_t ended_by;
        const char* text;
        const char* shown;
    };
    // The text column is what the buffer holds and shown is what stands on the screen; they differ
    // with a mask (pw, **) and when scrolled. A field of width 5 shows four characters and keeps
    // the fifth cell for the cursor, so abcdefgh shows efgh. Esc must bring back both the text and
    // its display.
    const edit_case cases[] = {
        {"Enter keeps the default", "abc", 8, 10, nullptr, 0, "\r", 13, "abc", "abc"},
        {"Esc puts the default back", "abc", 8, 10, nullptr, 0, "xy\b\bq\x1b", 27, "abc", "abc"},
        {"Ctrl-Y clears", "abc", 8, 10, nullptr, 0, "\x19q\r", 13, "q", "q"},
        {"only allowed characters", "", 8, 10, "0123456789", 0, "1a2 -3\r", 13, "123", "123"},
        {"no more than the maximum", "", 3, 10, nullptr, 0, "12345\r", 13, "123", "123"},
        {"Backspace with nothing typed", "", 3, 10, nullptr, 0, "\b\x7fok\r", 13, "ok", "ok"},
        {"a mask", "", 8, 10, nullptr, '*', "pw\r", 13, "pw", "**"},
        {"a masked default", "abc", 8, 10, nullptr, '*', "\b\r", 13, "ab", "**"},
        {"a narrow field scrolls", "", 10, 5, nullptr, 0, "abcdefgh\r", 13, "abcdefgh", "efgh"},
        {"and scrolls back", "abcdefgh", 10, 5, nullptr, 0, "\b\b\b\b\b\r", 13, "abc", "abc"},
        {"Esc in a scrolled field",
         "abcdefgh",
         10,
         5,
         nullptr,
         0,
         "\x19xy\x1b",
         27,
         "abcdefgh",
         "efgh"},
    };
    for (const edit_case& c : cases)
        for (const mode m : {mode::ansi, mode::avatar, mode::plain}) {
            SCOPED_TRACE(testing::Message() << c.name << " in mode " << static_cast<int>(m));
            SetUp();
            begin(m);
            // The character in front starts the field in the second column. Code that took column
            // 0 for the field's start would fail the cursor checks below.
            door_send_string(">");
            char text[16];
            std::snprintf(text, sizeof text, "%s", c.start);
            caller_types(c.keys);
            EXPECT_EQ(door_edit_str(text, c.max_length, c.width, c.allowed, c.mask), c.ended_by);
            EXPECT_STREQ(text, c.text);
            caller_terminal terminal(m == mode::avatar ? caller_terminal::mode::avatar
                                                       : caller_terminal::mode::ansi);
            terminal.feed(sim().line_output);
            EXPECT_EQ(terminal.row_text(0), std::string(">") + c.shown);
            EXPECT_EQ(local_row(1), std::string(">") + c.shown);
            // The cursor rests behind the last character shown, on both screens.
            EXPECT_EQ(terminal.cursor_column(), 1 + static_cast<int>(std::string(c.shown).size()));
            EXPECT_EQ(console_read_text_info().column, terminal.cursor_column() + 1);
        }
}

TEST_F(door_fields_test, a_field_edits_anywhere_in_its_text_with_the_callers_cursor_keys)
{
    // End comes in the Esc O form and the others in the Esc [ form, so both kinds of sequence have
    // to be understood.
    const std::string left = "\x1b[D", right = "\x1b[C", home = "\x1b[H", end = "\x1bOF";
    const std::string del = "\x1b[3~";
    struct cursor_case {
        const char* name;
        const char* start;
        int max_length, width;
        char mask;
        std::string keys;
        const char* text;
        const char* shown;
        int cursor; // columns from the field's start
    };
    // The cursor counts cells on the screen, not places in the text. Home in the scrolled field
    // brings the window back to the start, so z gives zabcdefgh with zabc shown and the cursor at
    // 1. With ab, Right at the end does nothing and three Lefts stop at 0, so q gives qab. A full
    // field drops the x and stays at 0.
    const cursor_case cases[] = {
        {"typed before what was typed", "", 20, 21, 0, "ab" + left + left + "z", "zab", "zab", 1},
        {"Delete under the cursor", "abc", 8, 10, 0, home + del, "bc", "bc", 0},
        {"Backspace before it", "abcd", 8, 10, 0, left + left + "\x7f", "acd", "acd", 1},
        {"Delete at the end does nothing", "abc", 8, 10, 0, del, "abc", "abc", 3},
        {"Home, End and a letter", "abc", 8, 10, 0, home + end + "x", "abcx", "abcx", 4},
        {"no further than the ends", "ab", 8, 10, 0, right + left + left + left + "q", "qab", "qab", 1},
        {"Right goes back on", "abc", 8, 10, 0, home + right + right + "-", "ab-c", "ab-c", 3},
        {"a full field takes no more", "abc", 3, 10, 0, home + "x", "abc", "abc", 0},
        {"keys it has no use for", "ab", 8, 10, 0, "\x1b[2~\x1bOP\x1b[5~\x1b[A", "ab", "ab", 2},
        {"Home in a scrolled field", "abcdefgh", 10, 5, 0, home + "z", "zabcdefgh", "zabc", 1},
        {"and End again", "abcdefgh", 10, 5, 0, home + end, "abcdefgh", "efgh", 4},
        {"a masked field", "pw", 8, 10, '*', left + "x", "pxw", "***", 2},
    };
    for (const cursor_case& c : cases)
        for (const mode m : {mode::ansi, mode::avatar, mode::plain}) {
            SCOPED_TRACE(testing::Message() << c.name << " in mode " << static_cast<int>(m));
            SetUp();
            begin(m);
            door_send_string(">");
            // Room for the longest maximum in the table, 20, and the closing NUL.
            char text[21];
            std::snprintf(text, sizeof text, "%s", c.start);
            caller_types(c.keys + "\r");
            EXPECT_EQ(door_edit_str(text, c.max_length, c.width, nullptr, c.mask),
                      door_edit_result::done);
            EXPECT_STREQ(text, c.text);
            // A sequence read only in part would leave its last bytes behind as ordinary keys.
            EXPECT_EQ(door_get_key(false), 0); // nothing of a sequence was left
            caller_terminal terminal(m == mode::avatar ? caller_terminal::mode::avatar
                                                       : caller_terminal::mode::ansi);
            terminal.feed(sim().line_output);
            EXPECT_EQ(terminal.row_text(0), std::string(">") + c.shown);
            EXPECT_EQ(local_row(1), std::string(">") + c.shown);
            EXPECT_EQ(terminal.cursor_column(), 1 + c.cursor);
            // One column for the character in front and one because the console counts from 1.
            EXPECT_EQ(console_read_text_info().column, 2 + c.cursor);
        }
}
