// The telnet filter: what the caller's telnet client sends, and what the door sends out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/telnet_filter.h"

namespace {

constexpr char iac = '\xff';
constexpr char sb = '\xfa', se = '\xf0', will = '\xfb', wont = '\xfc', do_ = '\xfd',
               dont = '\xfe', nop = '\xf1';
constexpr char echo = 1, sga = 3, naws = 31;

std::string bytes(std::initializer_list<char> list) { return std::string(list); }

struct receive_result {
    std::string data;
    std::string output;
};

receive_result feed(const std::vector<std::string>& chunks)
{
    telnet_filter filter;
    receive_result result;
    for (const std::string& chunk : chunks) {
        filter.receive(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), result.data);
        result.output += filter.take_output();
    }
    return result;
}

} // namespace

TEST(telnet_filter, what_reaches_the_door)
{
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        std::string data;
    } cases[] = {
        {"plain text", {"hello"}, "hello"},
        {"IAC IAC is one 0xFF", {bytes({'a', iac, iac, 'b'})}, "a\xff" "b"},
        {"IAC IAC split", {bytes({'a', iac}), bytes({iac, 'b'})}, "a\xff" "b"},
        // The kit folds CR LF and CR NUL on every kind of line; here they pass as sent.
        {"CR LF as sent", {"a\r\nb"}, "a\r\nb"},
        {"CR NUL as sent", {std::string("a\r\0b", 4)}, std::string("a\r\0b", 4)},
        {"CR LF split", {"a\r", "\nb"}, "a\r\nb"},
        {"CR NUL split", {"a\r", std::string("\0b", 2)}, std::string("a\r\0b", 4)},
        {"CR CR LF", {"\r\r\n"}, "\r\r\n"},
        {"a lone LF stays", {"a\nb"}, "a\nb"},
        {"a command between CR and LF leaves them side by side", {bytes({'\r', iac, nop, '\n', 'x'})}, "\r\nx"},
        {"negotiation swallowed", {bytes({iac, do_, echo, 'x', iac, will, naws, 'y'})}, "xy"},
        {"negotiation split", {bytes({'x', iac}), bytes({do_}), bytes({sga, 'y'})}, "xy"},
        {"subnegotiation swallowed",
         {bytes({'x', iac, sb, naws, 0, 80, 0, 25, iac, se, 'y'})}, "xy"},
        {"subnegotiation split",
         {bytes({'x', iac, sb, naws, 0}), bytes({80, 0, 25, iac}), bytes({se, 'y'})}, "xy"},
        {"0xFF inside a subnegotiation", {bytes({iac, sb, naws, 0, iac, iac, 0, 25, iac, se, 'z'})},
         "z"},
        {"no-op swallowed", {bytes({iac, nop, 'z'})}, "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feed(c.chunks).data, c.data);
    }
}

TEST(telnet_filter, a_broken_subnegotiation_gives_the_same_data_however_it_is_cut)
{
    // IAC and a byte that is not SE inside a subnegotiation: a broken client's bytes.
    const std::string broken = bytes({0, iac, sb, 'V', iac, iac, iac, '-', iac, '+', iac, iac,
                                      '\xd8', 0, iac, iac, 0});
    std::vector<std::string> single;
    for (char c : broken)
        single.push_back(std::string(1, c));
    const std::string whole = feed({broken}).data;
    EXPECT_EQ(whole, feed(single).data);
    EXPECT_EQ(whole, feed({broken.substr(0, 7), broken.substr(7)}).data);
}

TEST(telnet_filter, negotiations_are_answered_for_a_door_that_echoes)
{
    const struct {
        std::string in;
        std::string answer;
    } cases[] = {
        {bytes({iac, do_, echo}), bytes({iac, will, echo})},
        {bytes({iac, do_, sga}), bytes({iac, will, sga})},
        {bytes({iac, will, naws}), bytes({iac, dont, naws})},
        {bytes({iac, do_, naws}), bytes({iac, wont, naws})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(feed({c.in}).output, c.answer);
    }
}

TEST(telnet_filter, a_0xff_sent_is_doubled_and_nothing_else_changes)
{
    telnet_filter filter;
    const std::string text = "a\xff" "b\r\n\x00\x1b[0m";
    filter.send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(filter.take_output(), "a\xff\xff" "b\r\n\x00\x1b[0m");
    EXPECT_EQ(filter.take_output(), "");
}

