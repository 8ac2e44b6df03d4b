// A caller whose terminal takes UTF-8: what the kit sends, what the caller types, and what
// the caller's terminal shows beside the local screen.
#include <functional>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "platform/cp437.h"
#include "tests/caller_terminal.h"
#include "tests/kit_fixture.h"

namespace {

// Every ESC [ ... sequence taken out: the text the caller's terminal is to show.
std::string text_of(const std::string& line)
{
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            i += 2;
            while (i < line.size() && !(line[i] >= 0x40 && line[i] <= 0x7E))
                ++i;
            continue;
        }
        text += line[i];
    }
    return text;
}

class charset_test : public kit_test {
protected:
    static void begin_utf8(bool ansi = true)
    {
        begin_session(2400, ansi);
        door_session.utf8 = 1;
    }

    // Ring bytes as the door's key reads take them.
    static std::string ring()
    {
        std::string bytes;
        while (kit.input_read != kit.input_write)
            bytes += static_cast<char>(door_pop_key());
        return bytes;
    }
};

const std::string box_corner = "\xe2\x94\x8c", box_line = "\xe2\x94\x80"; // ┌ ─

} // namespace

TEST_F(charset_test, bytes_from_80h_go_out_as_their_glyphs_and_the_local_screen_keeps_them)
{
    const struct {
        const char* name;
        std::function<void()> send;
        std::string text;  // what the caller's terminal is sent, codes aside
        std::string local; // row 1 of the local screen
    } cases[] = {
        {"a text",
         [] { door_send_string("CAF\x90.ZIP \xda\xc4\xc4"); },
         "CAF\xc3\x89.ZIP " + box_corner + box_line + box_line,
         "CAF\x90.ZIP \xda\xc4\xc4"},
        {"formatted", [] { door_printf("gr%cn %d", '\x81', 5); }, "gr\xc3\xbcn 5", "gr\x81n 5"},
        {"a repeat",
         [] { door_repeat('\xc4', 3); },
         box_line + box_line + box_line,
         "\xc4\xc4\xc4"},
        {"pipe codes", [] { door_print_coded("|12\x9c|03 5"); }, "\xc2\xa3 5", "\x9c 5"},
        {"ASCII and controls as they are", [] { door_send_string("ok\a\b!"); }, "ok\a\b!", "o!"},
        {"the no-break space",
         [] {
             door_send_string("a\xff"
                              "b");
         },
         "a\xc2\xa0"
         "b",
         "a\xff"
         "b"},
        {"more than a block",
         [] { door_send_string(std::string(300, '\xb0').c_str()); },
         [] {
             std::string s;
             for (int i = 0; i < 300; ++i)
                 s += "\xe2\x96\x91";
             return s;
         }(),
         std::string(80, '\xb0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim_reset();
        door_kit_reset();
        begin_utf8();
        c.send();
        EXPECT_EQ(text_of(sim().line_output), c.text);
        EXPECT_EQ(row_text(1, 1, static_cast<int>(c.local.size())), c.local);
    }
}

TEST_F(charset_test, only_a_utf8_caller_on_a_line_gets_utf8)
{
    const struct {
        const char* name;
        uint8_t utf8;
        uint16_t baud_rate;
        bool avatar;
        std::string line;
    } cases[] = {
        {"code page 437", 0, 2400, false, "\x90\xda"},
        {"UTF-8", 1, 2400, false, "\xc3\x89" + box_corner},
        {"AVATAR takes code page 437", 1, 2400, true, "\x90\xda"},
        {"a local session sends nothing", 1, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim_reset();
        door_kit_reset();
        begin_session(c.baud_rate, !c.avatar, c.avatar);
        door_session.utf8 = c.utf8;
        door_send_string("\x90\xda");
        EXPECT_EQ(sim().line_output, c.line);
        EXPECT_EQ(row_text(1, 1, 2), "\x90\xda");
    }
}

TEST_F(charset_test, a_screen_file_with_box_drawing_shows_on_a_utf8_terminal_as_on_the_local_screen)
{
    begin_utf8();
    // Box drawing, shades, the control range's graphics where they are characters (a bell
    // and the line ends are controls), colour and cursor codes, a row to the last column.
    const std::string screen = "\x1b[2J\x1b[1;1H\xc9\xcd\xcd\xcd\xbb\r\n"
                               "\xba\x10\x1e\x11\x07\xba\r\n"
                               "\xc8\xcd\xcd\xcd\xbc\x1b[31;1m \xb0\xb1\xb2\xdb \x01\x02\x03\r\n"
                               "\x1b[5;10H\x9b\x9c\x9d \xe0\xe1\xe2 \x7f\x1b[0m\r\n" +
                               std::string(79, '\xc4') + "\xbf" + "next";
    sim_put_file("BOX.ANS", screen);
    caller_terminal terminal(caller_terminal::mode::ansi, 25, 80, true);
    ASSERT_TRUE(door_send_file("box"));
    // Every byte from 80h up went as UTF-8: the line decodes whole.
    const auto* line = reinterpret_cast<const uint8_t*>(sim().line_output.data());
    for (size_t at = 0, used = 0; at < sim().line_output.size(); at += used) {
        char32_t code = 0;
        ASSERT_EQ(utf8_decode(line + at, sim().line_output.size() - at, code, used), 0) << at;
    }
    terminal.feed(sim().line_output);
    EXPECT_EQ(terminal.glyph(0, 0), U'\u2554');
    EXPECT_EQ(terminal.glyph(1, 1), U'\u25BA');
    EXPECT_EQ(terminal.glyph(1, 4), U'\u2551'); // the bell rang and took no column
    for (int row = 1; row <= 23; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            const char32_t local = cp437_to_unicode(cell(column, row).character);
            ASSERT_EQ(local, terminal.glyph(row - 1, column - 1))
                << "row " << row << " column " << column;
            if (local != U' ') {
                ASSERT_EQ(int{cell(column, row).attribute},
                          int{terminal.attribute(row - 1, column - 1)})
                    << "row " << row << " column " << column;
            }
        }
}

TEST_F(charset_test, what_a_utf8_caller_types_comes_in_as_code_page_437_in_any_polls)
{
    const struct {
        std::string typed;
        std::string ring;
    } cases[] = {
        {"gr\xc3\xbcn", "gr\x81n"},
        {"\xc3\x89t\xc3\xa9", "\x90t\x82"},
        {box_corner + box_line, "\xda\xc4"},
        {"\xe2\x82\xac", "?"},       // the euro sign: code page 437 has none
        {"\xe2\x86\x90", "?"},       // an arrow: code page 437's is Esc's byte
        {"\xf0\x9f\x98\x80!", "?!"}, // four bytes, no glyph
        {"\xc3"
         "a",
         "?a"},                       // a lead byte whose rest never came
        {"\xbc\r", "?\r"},            // a continuation with no lead
        {"\x1b[A\x7f", "\x1b[A\x7f"}, // ASCII and codes untouched
        {"\xc2\xa0", "\xff"},
    };
    for (const auto& c : cases)
        for (size_t cut = 0; cut <= c.typed.size(); ++cut) {
            SCOPED_TRACE(testing::Message()
                         << testing::PrintToString(c.typed) << " cut at " << cut);
            sim_reset();
            door_kit_reset();
            begin_utf8();
            sim().line_input.assign(c.typed.begin(), c.typed.begin() + static_cast<long>(cut));
            door_kernel();
            sim().line_input.assign(c.typed.begin() + static_cast<long>(cut), c.typed.end());
            door_kernel();
            EXPECT_EQ(ring(), c.ring);
        }
}

TEST_F(charset_test, a_code_page_437_caller_types_bytes_as_they_are)
{
    for (const bool avatar : {false, true}) {
        sim_reset();
        door_kit_reset();
        begin_session(2400, !avatar, avatar);
        door_session.utf8 = avatar; // an AVATAR terminal takes code page 437 whatever is said
        const std::string typed = "gr\x81n\xc3\xbc";
        sim().line_input.assign(typed.begin(), typed.end());
        door_kernel();
        EXPECT_EQ(ring(), typed);
    }
}

TEST_F(charset_test, an_edit_field_counts_a_utf8_callers_characters_and_echoes_them)
{
    begin_utf8();
    const std::string typed = "caf\xc3\xa9s\r";
    sim().line_input.assign(typed.begin(), typed.end());
    char text[5] = "";
    EXPECT_EQ(door_edit_str(text, 4, 10, nullptr, 0), 13);
    EXPECT_STREQ(text, "caf\x82"); // four characters; the fifth had no room
    EXPECT_NE(text_of(sim().line_output).find("caf\xc3\xa9"), std::string::npos);
}
