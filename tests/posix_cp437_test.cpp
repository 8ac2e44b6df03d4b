// Code page 437 as the sysop's terminal draws it.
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

TEST(cp437, the_upper_half_in_utf8_is_the_systems_too)
{
    iconv_t convert = iconv_open("UTF-8", "IBM437");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char in = static_cast<char>(byte);
        char out[8] = {};
        char* in_at = &in;
        char* out_at = out;
        size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(convert, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
        char mine[3];
        const size_t n = cp437_to_utf8(static_cast<uint8_t>(byte), mine);
        EXPECT_EQ(std::string(mine, n), std::string(out, sizeof out - out_left))
            << std::hex << byte;
    }
    iconv_close(convert);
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
