// Code page 437 from UTF-8 and the PC glyphs of its control range: the shared table alone,
// on both platforms.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"

using namespace doorkit;

// Checks the table in three directions: UTF-8 bytes to a code point, a code page 437 byte to its
// glyph, and a glyph back to its byte. The decoder takes one character at a time and reports how
// many bytes to step over, so that a caller can go on after bad input.
TEST(cp437, utf8_is_decoded_and_what_is_not_utf8_is_dropped)
{
    const struct {
        std::string bytes;
        // 0 is a character, 1 means the bytes so far are a good start, and -1 means drop `used`
        // bytes and try again. E2 94 followed by an a drops two bytes and keeps the a; E0 80 80
        // drops only the lead, as 80h cannot follow it.
        int result;
        char32_t code;
        size_t used;
    } cases[] = {
        {"a", 0, U'a', 1},
        {"\u00FC", 0, U'\u00FC', 2},
        {"\u2500x", 0, U'\u2500', 3},
        {"\U0001F600", 0, U'\U0001F600', 4},
        {"\xC3", 1, 0, 0}, // the rest is still to come
        {"\xE2\x94", 1, 0, 0},
        {"\xC3"
         "a",
         -1,
         0,
         1},                            // the lead alone is dropped; the a is a character
        {"\xBC", -1, 0, 1},             // a continuation with no lead
        {"\xC0\x80", -1, 0, 1},         // overlong
        {"\xE0\x80\x80", -1, 0, 1},     // overlong
        {"\xED\xA0\x80", -1, 0, 1},     // a surrogate
        {"\xF4\x90\x80\x80", -1, 0, 1}, // beyond U+10FFFF
        {"\xFF", -1, 0, 1},
        {"\xE2\x94"
         "a",
         -1,
         0,
         2},
    };
    for (const auto& c : cases) {
        char32_t code = 0;
        size_t used = 0;
        const int result = utf8_decode(
            reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), code, used);
        EXPECT_EQ(result, c.result) << testing::PrintToString(c.bytes);
        if (result == 0) {
            EXPECT_EQ(code, c.code) << testing::PrintToString(c.bytes);
        }
        // While more bytes are awaited, the count is left unchecked.
        if (result != 1) {
            EXPECT_EQ(used, c.used) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(cp437, the_control_range_shows_the_pc_glyphs)
{
    const struct {
        uint8_t byte;
        char32_t glyph;
    } cases[] = {
        {0x00, U' '},
        {0x01, U'\u263A'},
        {0x03, U'\u2665'},
        {0x07, U'\u2022'},
        {0x0A, U'\u25D9'},
        {0x0D, U'\u266A'},
        {0x10, U'\u25BA'},
        {0x1A, U'\u2192'},
        {0x1B, U'\u2190'},
        {0x1F, U'\u25BC'},
        {0x20, U' '},
        {0x41, U'A'},
        {0x7E, U'~'},
        {0x7F, U'\u2302'},
    };
    // Only the bytes below 20h and 7Fh differ from ASCII in this half of the table.
    for (const auto& c : cases)
        EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << std::hex << int{c.byte};
}

TEST(cp437, typed_glyphs_map_back_to_their_byte)
{
    const struct {
        char32_t glyph;
        // -1 means that the code page has no such glyph, as for the euro sign. Byte 00h shows as a
        // blank too, so the way back has to choose 20h for a space.
        int byte;
    } cases[] = {
        {U'A', 0x41},
        {U'\u2591', 0xB0},
        {U'\u00E9', 0x82},
        {U'\u263A', 0x01},
        {U'\u20AC', -1},
        {U' ', 0x20},
        {U'\u00A0', 0xFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp437_from_unicode(c.glyph), c.byte)
            << std::hex << static_cast<uint32_t>(c.glyph);
}
