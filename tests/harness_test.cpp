// The door author's test harness, through the public headers alone: a door's own objects
// live through a simulated run and die at its end, however the session ends.
#include <doorkit/sim.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const char* const dorinfo_remote = "HELLO BBS\r\nJANE\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n 1\r\n"
                                   "JOHN\r\nSMITH\r\nLEEDS\r\n1\r\n100\r\n60\r\n";

int destroyed = 0;

struct counted {
    ~counted() { ++destroyed; }
};

// Holds a text too long for a string's own buffer, so that a skipped destructor leaks it
// (the sanitizer build's leak check then fails the run), and an object that counts its end.
void door_holding_objects(bool ends_itself)
{
    door_start();
    const counted guard;
    std::string greeting = "Hello, ";
    greeting += door_session.user_name;
    greeting += "! This text is long enough to live on the heap.\n\r";
    door_send_string(greeting.c_str());
    if (ends_itself)
        door_shutdown(7, 0);
    for (;;)
        door_get_key(true);
}

struct ending_case {
    const char* name;
    bool ends_itself;
    std::vector<door_sim::event> events;
    int exit_code;
};

void PrintTo(const ending_case& c, std::ostream* out) { *out << c.name; }

class HarnessEnd : public testing::TestWithParam<ending_case> {};

TEST_P(HarnessEnd, UnwindsTheDoorsStack)
{
    destroyed = 0;
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = dorinfo_remote;
    scene.events = GetParam().events;
    const bool ends_itself = GetParam().ends_itself;
    scene.body = [ends_itself] { door_holding_objects(ends_itself); };

    const door_sim::result r = door_sim::run(scene);

    EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.sysop_text;
    EXPECT_EQ(destroyed, 1);
    EXPECT_NE(r.line_output.find("Hello, John Smith! This text"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Ends,
    HarnessEnd,
    testing::Values(
        ending_case{"door_shutdown", true, {}, 7},
        // Ended inside a poll of door_get_key: the kernel's own door_shutdown.
        ending_case{"carrier_lost", false, {door_sim::carrier_drops(36)}, door_exit::carrier_lost},
        ending_case{"sysop_hang_up",
                    false,
                    {door_sim::sysop_presses(36, door_key::alt_h)},
                    door_exit::hang_up}),
    [](const testing::TestParamInfo<ending_case>& param) { return std::string(param.param.name); });

// What a door's test reads back: the caller's bytes, the local screen with its colours, the
// files, and a fresh kit in every run.
TEST(Harness, ReadsBackTheLineTheScreenAndTheFiles)
{
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = dorinfo_remote;
    scene.events = {door_sim::caller_sends(18, "abc\r"), door_sim::screen_snapshot(36)};
    scene.body = [] {
        door_session.status_line = 1;
        door_start();
        door_set_colour(door_colour::on(door_colour::yellow, door_colour::blue));
        char answer[11];
        door_input_str(answer, 10, ' ', '~');
        door_printf("\n\rYou said %s.\n\r", answer);
        door_get_key(true);
    };

    // Twice: the second run starts from a fresh kit, not from the first run's end.
    for (int run = 0; run < 2; ++run) {
        const door_sim::result r = door_sim::run(scene);
        // The kit ends a caller who types nothing more, 200 seconds on.
        ASSERT_EQ(r.exit_code, door_exit::inactivity) << r.sysop_text;
        EXPECT_NE(r.line_output.find("\x1b[1;33;44m"), std::string::npos);
        EXPECT_NE(r.line_output.find("abc\n\r\n\rYou said abc."), std::string::npos)
            << r.line_output;
        ASSERT_EQ(r.snapshots.size(), 1u);
        const door_sim::screen_image& screen = r.snapshots[0];
        ASSERT_EQ(screen.rows.size(), 25u);
        ASSERT_EQ(screen.attributes.size(), 25u);
        EXPECT_EQ(screen.rows[2].substr(0, 13), "You said abc.");
        EXPECT_EQ(static_cast<uint8_t>(screen.attributes[2][0]), 0x1E);
        // The status line, drawn because the door asked for it before start-up.
        EXPECT_NE(screen.rows[23].find("John Smith"), std::string::npos) << screen.rows[23];
        // DORINFO1.DEF is never written back: it is there as it was.
        ASSERT_EQ(r.files.count("DORINFO1.DEF"), 1u);
        EXPECT_EQ(r.files.at("DORINFO1.DEF"), dorinfo_remote);
        EXPECT_TRUE(r.files_written.empty());
    }
}

// A door that waits for ever is ended by the kit when the caller's time is up, an hour later
// in simulated time.
TEST(Harness, TellsAReturnedBodyAndMovesTimeOn)
{
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = dorinfo_remote;
    scene.body = [] { door_start(); };
    EXPECT_EQ(door_sim::run(scene).exit_code, door_sim::returned);

    scene.body = [] {
        door_start();
        door_session.inactivity_timeout = 0;
        door_get_key(true);
    };
    const door_sim::result r = door_sim::run(scene);
    EXPECT_EQ(r.exit_code, door_exit::time_up);
    EXPECT_GE(r.elapsed, 60u * 1092u);
}

} // namespace
