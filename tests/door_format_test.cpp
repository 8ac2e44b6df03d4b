// Text a door passes as C++ strings, and formatted text longer than door_printf's buffer.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "doorkit/door.h"
#include "tests/kit_fixture.h"

namespace {

class door_format_test : public kit_test {
protected:
    void SetUp() override
    {
        kit_test::SetUp();
        begin_session(2400);
    }
};

// What door_send_formatted sends, against what snprintf makes of the same format, which the
// compiler checks against its arguments in both.
#define EXPECT_AS_PRINTF(...)                                                                      \
    do {                                                                                           \
        sim_reset();                                                                               \
        char expected[4096];                                                                       \
        std::snprintf(expected, sizeof expected, __VA_ARGS__);                                     \
        door_send_formatted(__VA_ARGS__);                                                          \
        EXPECT_EQ(sim().line_output, expected) << #__VA_ARGS__;                                    \
    } while (false)

} // namespace

TEST_F(door_format_test, a_formatted_text_of_any_length_is_what_printf_makes_of_it)
{
    const std::string long_name(600, 'n');
    EXPECT_AS_PRINTF("plain text, no directive");
    EXPECT_AS_PRINTF("%d%%: %i, %5d|%-5d|%05d, %+d % d", 50, -7, 42, 42, 42, 3, 3);
    EXPECT_AS_PRINTF("%u %o %x %X %#x %#o", 4000000000u, 8u, 255u, 255u, 255u, 8u);
    // Ints given for hh and h on purpose: printf cuts them to their types, and so must the kit.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    EXPECT_AS_PRINTF("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
#pragma GCC diagnostic pop
    EXPECT_AS_PRINTF(
        "%ld %lu %lld %llu", -1L, 2UL, -9000000000000000000LL, 18000000000000000000ULL);
    EXPECT_AS_PRINTF("%jd %zu %zd %td",
                     INTMAX_MIN,
                     SIZE_MAX,
                     static_cast<ptrdiff_t>(-2),
                     static_cast<ptrdiff_t>(-3));
    EXPECT_AS_PRINTF("%f %.2f %e %G %a %Lf", 3.25, 2.0 / 3, 12345.678, 0.0001, 1.0, 2.5L);
    EXPECT_AS_PRINTF("%c%c%5c|%-3c|", 'a', 'b', 'c', 'd');
    EXPECT_AS_PRINTF("%s|%10s|%-10s|%.3s|%8.2s|", "abc", "right", "left", "cut here", "xy!");
    EXPECT_AS_PRINTF("%*d|%-*d|%*d|%.*s|%.*s|", 6, 1, 4, 2, -4, 3, 2, "abcdef", -1, "whole");
    EXPECT_AS_PRINTF("%p", static_cast<void*>(nullptr));
    // Longer than door_printf's 254 characters: every byte comes.
    EXPECT_AS_PRINTF("Welcome, %s, to node %d of %s!\n\r", long_name.c_str(), 3, long_name.c_str());
    EXPECT_AS_PRINTF("%300d|%-300s|%-260x|%*s|", 7, "x", 255u, 400, "y");
}

// Formats no compiler would let through, as a door's own format string might come.
TEST_F(door_format_test,
       a_directive_printf_has_no_use_for_is_sent_as_it_stands_and_n_writes_nothing)
{
    struct odd_case {
        const char* format;
        std::string sent;
    };
    const std::string too_long = "%" + std::string(40, '0') + "d";
    const odd_case cases[] = {
        {"100%", "100%"},
        {"50%y off", "50%y off"},
        {"ab%ncd", "abcd"},
        {too_long.c_str(), too_long}, // too long to be a directive
    };
    for (const odd_case& c : cases) {
        SCOPED_TRACE(c.format);
        sim_reset();
        int count = 7;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        door_send_formatted(c.format, &count, 5);
#pragma GCC diagnostic pop
        EXPECT_EQ(sim().line_output, c.sent);
        EXPECT_EQ(count, 7);
    }
}

TEST_F(door_format_test, door_printf_keeps_to_its_254_characters)
{
    const std::string long_name(600, 'n');
    door_printf("%s", long_name.c_str());
    EXPECT_EQ(sim().line_output, std::string(254, 'n'));
}

TEST_F(door_format_test, a_string_view_sends_its_own_bytes_nuls_and_all)
{
    const std::string with_nul("a\0b", 3);
    door_send_string(with_nul);
    door_send(std::string_view("xyz").substr(1, 1));
    door_send(std::string("quiet"), false);
    EXPECT_EQ(sim().line_output, with_nul + "yquiet");

    // Pipe codes in a view that ends inside one: only the whole code counts.
    sim_reset();
    door_session.ansi = 1;
    const std::string coded = "|14Hi|15"; // the view ends before the 5
    door_print_coded(std::string_view(coded).substr(0, 7));
    EXPECT_EQ(sim().line_output, "\x1b[0;1;33;40mHi|1");
}
