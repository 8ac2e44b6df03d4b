// The fixes start-up makes to any caller information file's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/formats/info_file.h"

using namespace doorkit;

// Only a space starts a new word: after a tab, a hyphen or an apostrophe the letter is made small,
// as in "O'neil". One line feed at the end is removed and no more, so "x\n\n" keeps one. A
// carriage return and bytes above 7Fh pass through unchanged.
TEST(info_file, capitalise_name)
{
    struct name_case {
        const char* in;
        const char* out;
    };
    constexpr name_case cases[] = {
        {"JOHN SMITH\n", "John Smith"},
        {"mary-ann o'neil", "Mary-ann O'neil"},
        {"  lead", "  Lead"},
        {"a", "A"},
        {"\n", ""},
        {"", ""},
        {"tab\there cr\r", "Tab\there Cr\r"},
        {"x\n\n", "X\n"},
        {"trailing ", "Trailing "},
        {"\xc4NGSTR\xd6M", "\xc4ngstr\xd6m"},
    };
    for (const name_case& c : cases) {
        // The name is changed in place, so each case is copied to a writable buffer and must fit
        // 31 characters.
        char text[32];
        std::strcpy(text, c.in);
        door_capitalise_name(text);
        EXPECT_STREQ(text, c.out) << '"' << c.in << '"';
    }
}

// A backslash is added only when the directory is not empty and does not already end in a slash of
// either kind. "C:" gets one too.
TEST(info_file, join_path)
{
    struct join_case {
        const char* directory;
        const char* name;
        const char* joined;
    };
    constexpr join_case cases[] = {
        {"", "door.sys", "door.sys"},
        {".\\", "door.sys", ".\\door.sys"},
        {"C:", "door.sys", "C:\\door.sys"},
        {"C:\\BBS\\NODE1", "chain.txt", "C:\\BBS\\NODE1\\chain.txt"},
        {"/bbs/node1/", "chain.txt", "/bbs/node1/chain.txt"}, // a sysop's own ending is kept
        {"C:\\BBS\\", "chain.txt", "C:\\BBS\\chain.txt"},
    };
    for (const join_case& c : cases)
        EXPECT_STREQ(door_join_path(c.directory, c.name), c.joined);

    // A directory as long as the system takes is joined whole.
    const std::string long_directory(door_session_record::path_size - 1, 'd');
    // The joined path is 9 characters longer than the directory, so the result needs more room
    // than path_size.
    EXPECT_EQ(std::string(door_join_path(long_directory.c_str(), "door.sys")),
              long_directory + "\\door.sys");
}

TEST(info_file, counted_strings)
{
    // One count byte and 35 characters. The '#' filling shows which bytes a call left alone.
    uint8_t field[36];
    std::memset(field, '#', sizeof field);
    const std::string forty(40, 'n');
    // Forty characters are cut to 35, and the count says 35, not 40.
    door_to_counted_string(field, 35, forty.c_str());
    EXPECT_EQ(field[0], 35);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 35), forty.substr(0, 35));

    std::memset(field, '#', sizeof field);
    door_to_counted_string(field, 35, "abc");
    EXPECT_EQ(field[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 3), "abc");
    // After a count of 3 the bytes from index 4 on keep their old contents; the field is not
    // padded.
    for (size_t i = 4; i < sizeof field; ++i)
        EXPECT_EQ(field[i], '#') << i;

    char text[36];
    // The count decides the length, so the NUL in the middle is copied, 'z' is not, and a
    // terminator follows at index 3.
    const uint8_t counted[] = {3, 'a', 0, 'c', 'z'};
    door_from_counted_string(text, counted, 35);
    EXPECT_EQ(std::memcmp(text, "a\0c\0", 4), 0); // NULs copied as they are
    // A count above the maximum of 35 gives an empty string instead of a cut one.
    const uint8_t too_long[] = {36, 'x'};
    door_from_counted_string(text, too_long, 35);
    EXPECT_STREQ(text, "");
}

// Leading blanks and one sign are accepted, and reading stops at the first character that is no
// digit. Without a digit the result is false. Twenty nines would overflow 64 bits, so the value
// stops at 2 to the 40th.
TEST(info_file, leading_integer)
{
    struct number_case {
        const char* text;
        bool found;
        int64_t value;
    };
    constexpr number_case cases[] = {
        {"2400 BAUD,N,8,1", true, 2400},
        {"  -5", true, -5},
        {"\t+12x", true, 12},
        {"BAUD 2400", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"\n", false, 0},
        {"007", true, 7},
        {"99999999999999999999", true, int64_t{1} << 40},
    };
    for (const number_case& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(info_leading_integer(c.text, value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
