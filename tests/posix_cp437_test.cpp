// Code page 437 as the sysop's terminal draws it and a UTF-8 caller is sent it, against the
// system's converter.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "platform/cp437.h"

using namespace doorkit;

// Compares the kit's code page 437 conversions with iconv's, one byte at a time. The first test
// checks code points for 0x80 to 0xFF; the second checks UTF-8 from 0x20 up, both in the table and
// through cp437_to_utf8.
TEST(cp437, the_upper_half_matches_the_system_conversion_table)
{
    // Naming the byte order keeps iconv from writing a byte order mark, which would not fit in out
    // beside the character.
    iconv_t convert = iconv_open("UTF-32LE", "IBM437");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[4] = {};
        char* in_at = &in;
        char* out_at = reinterpret_cast<char*>(out);
        size_t in_left = 1, out_left = 4;
        ASSERT_NE(iconv(convert, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
        // The lowest byte comes first: 0x80 converts to C7 00 00 00, which gives U+00C7.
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
        // What iconv wrote is 4 minus the room left: 0x80 becomes C3 87, leaving 2, so two bytes
        // are compared.
        EXPECT_EQ(std::string(mine.bytes, mine.length), std::string(out, 4 - out_left))
            << std::hex << byte;
        char written[3];
        const size_t n = cp437_to_utf8(static_cast<uint8_t>(byte), written);
        EXPECT_EQ(std::string(written, n), std::string(out, 4 - out_left)) << std::hex << byte;
    }
    iconv_close(convert);
    // Bytes the loop passes over are pictures in the table, so these two are checked against
    // literals, each three bytes long in UTF-8.
    EXPECT_EQ(std::string(cp437_utf8_table.of[0x7F].bytes, 3), "\u2302");
    EXPECT_EQ(std::string(cp437_utf8_table.of[0x01].bytes, 3), "\u263A");
}
