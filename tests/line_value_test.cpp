// What a DOOR_COM value says the line is, before anything is opened.
#include <gtest/gtest.h>

#include <string>

#include "platform/line_value.h"

using namespace doorkit;

// Each row is parsed alone and all six results are compared, so a malformed value must still
// report its kind: "fd:3x" stays a descriptor, though not well formed, with -1 and empty strings
// beside it.
TEST(line_value, each_kind_of_value_and_its_malformed_forms)
{
    const struct {
        // A std::string, since two rows are built from line_port_size and line_name_size and so
        // follow those sizes when they change.
        std::string text;
        line_kind kind;
        // One leading "telnet:" sets the flag and is taken off. A second one stays in the name, so
        // "telnet:telnet:stdio" is a device called "telnet:stdio".
        bool telnet, well_formed;
        // -1 stands for no descriptor, because 0 is a real one ("fd:0").
        int descriptor;
        // Empty, never null, where a row has none: EXPECT_STREQ tells the two apart. An address in
        // brackets loses them, so "tcp:[::1]:23" gives "::1" and "23".
        const char *name, *port;
    } cases[] = {
        {"/dev/ttyS1", line_kind::device, false, true, -1, "/dev/ttyS1", ""},
        {"telnet:/dev/pts/3", line_kind::device, true, true, -1, "/dev/pts/3", ""},
        {"stdio", line_kind::stdio, false, true, -1, "", ""},
        {"telnet:stdio", line_kind::stdio, true, true, -1, "", ""},
        {"stdio2", line_kind::device, false, true, -1, "stdio2", ""}, // a path that begins so
        {"fd:0", line_kind::descriptor, false, true, 0, "", ""},
        {"telnet:fd:17", line_kind::descriptor, true, true, 17, "", ""},
        {"fd:", line_kind::descriptor, false, false, -1, "", ""},
        {"fd:3x", line_kind::descriptor, false, false, -1, "", ""},
        {"fd:-1", line_kind::descriptor, false, false, -1, "", ""},
        {"fd:99999999999999999999", line_kind::descriptor, false, false, -1, "", ""},
        {"tcp:bbs.example:2323", line_kind::tcp, false, true, -1, "bbs.example", "2323"},
        {"telnet:tcp:10.0.0.1:telnet", line_kind::tcp, true, true, -1, "10.0.0.1", "telnet"},
        {"tcp:[::1]:23", line_kind::tcp, false, true, -1, "::1", "23"},
        {"tcp:::1:23", line_kind::tcp, false, true, -1, "::1", "23"}, // the last colon splits
        {"tcp:host:", line_kind::tcp, false, true, -1, "host", ""},   // getaddrinfo refuses it
        {"tcp:nohostport", line_kind::tcp, false, false, -1, "", ""},
        {"tcp::23", line_kind::tcp, false, false, -1, "", ""},
        {"tcp:host:" + std::string(line_port_size, '9'), line_kind::tcp, false, false, -1, "", ""},
        {"/dev/" + std::string(line_name_size, 'x'), line_kind::device, false, false, -1, "", ""},
        {"telnet:telnet:stdio", line_kind::device, true, true, -1, "telnet:stdio", ""},
        // Windows's names: a COM port is a device's name, a passed handle a descriptor.
        {"COM3", line_kind::device, false, true, -1, "COM3", ""},
        {"telnet:\\\\.\\COM12", line_kind::device, true, true, -1, "\\\\.\\COM12", ""},
        {"handle:1234", line_kind::descriptor, false, true, 1234, "", ""},
        {"telnet:handle:8", line_kind::descriptor, true, true, 8, "", ""},
        {"handle:", line_kind::descriptor, false, false, -1, "", ""},
    };
    for (const auto& c : cases) {
        // The cut keeps the oversized rows from flooding a failure's message.
        SCOPED_TRACE(c.text.substr(0, 40));
        const line_value v = parse_line_value(c.text.c_str());
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.telnet, c.telnet);
        EXPECT_EQ(v.well_formed, c.well_formed);
        EXPECT_EQ(v.descriptor, c.descriptor);
        EXPECT_STREQ(v.name, c.name);
        EXPECT_STREQ(v.port, c.port);
    }
}

// The expected values come from parse_line_value, so this test leans on the one above for their
// being right.
TEST(line_value, a_passed_descriptor_is_the_value_its_setting_parses_to)
{
    // The handle and flag of a row must say the same as its setting, as 17 and true do for
    // "telnet:fd:17".
    const struct {
        int handle;
        bool telnet;
        const char* setting;
    } cases[] = {
        {0, false, "fd:0"},
        {17, true, "telnet:fd:17"},
        {1'000'000, false, "fd:1000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const line_value passed = passed_line_value(c.handle, c.telnet);
        const line_value parsed = parse_line_value(c.setting);
        EXPECT_EQ(passed.kind, parsed.kind);
        EXPECT_EQ(passed.telnet, parsed.telnet);
        EXPECT_EQ(passed.well_formed, parsed.well_formed);
        EXPECT_EQ(passed.descriptor, parsed.descriptor);
        EXPECT_STREQ(passed.name, "");
        EXPECT_STREQ(passed.port, "");
    }
    // A handle that names no descriptor is kept as the BBS wrote it, for the sysop's message.
    const line_value none = passed_line_value(-1, true);
    EXPECT_FALSE(none.well_formed);
    EXPECT_EQ(none.descriptor, -1);
    // -1 is also what the parser gives for no descriptor, so only another negative number shows
    // that the handle itself is kept.
    EXPECT_EQ(passed_line_value(-7, true).descriptor, -7);
}
