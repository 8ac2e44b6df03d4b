// Code page 437 as the sysop's terminal draws it and a UTF-8 caller is sent it.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "platform/cp437.h"

using namespace doorkit;

TEST(cp437, the_upper_half_matches_the_system_conversion_table)
{
    iconv_t convert = iconv_open("UTF-32LE", "IBM437");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[4] = {};
        char* in_at = &in;
        char* out_at = reinterpret_cast<char*>(out);
        size_t in_left = 1, out_left = 4;
        ASSERT_NE(iconv(convert, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
        const auto expected =
            static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(byte)), expected) << std::hex << byte;
    }
    iconv_close(convert);
}

TEST(cp437, the_utf8_of_each_byte_is_what_the_system_converter_makes)
{
    iconv_t convert = iconv_open("UTF-8", "IBM437");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x20; byte < 0x100; ++byte) {
        if (byte == 0x7F)
            continue; // the converter keeps DEL; the PC shows a house there
        char in = static_cast<char>(byte);
        char out[4] = {};
        char* in_at = &in;
        char* out_at = out;
        size_t in_left = 1, out_left = 4;
        ASSERT_NE(iconv(convert, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
        const cp437_utf8& mine = cp437_utf8_table.of[byte];
        EXPECT_EQ(std::string(mine.bytes, mine.length), std::string(out, 4 - out_left))
            << std::hex << byte;
        char written[3];
        const size_t n = cp437_to_utf8(static_cast<uint8_t>(byte), written);
        EXPECT_EQ(std::string(written, n), std::string(out, 4 - out_left)) << std::hex << byte;
    }
    iconv_close(convert);
    EXPECT_EQ(std::string(cp437_utf8_table.of[0x7F].bytes, 3), "\u2302");
    EXPECT_EQ(std::string(cp437_utf8_table.of[0x01].bytes, 3), "\u263A");
}

TEST(cp437, utf8_is_decoded_and_what_is_not_utf8_is_dropped)
{
    const struct {
        std::string bytes;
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
    for (const auto& c : cases)
        EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << std::hex << int{c.byte};
}

TEST(cp437, typed_glyphs_map_back_to_their_byte)
{
    const struct {
        char32_t glyph;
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
