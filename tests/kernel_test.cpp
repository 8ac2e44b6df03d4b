// The poll: time and inactivity limits, carrier loss and the sysop's hotkeys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "tests/board.h"

using namespace doorkit;

namespace {

// These texts are compared byte for byte and also used to find the tick at which they were sent,
// so the line ends must stay "\n\r" in this order.
const std::string sleeping = "User sleeping at keyboard, inactivity timeout...\n\r\n\r";
const std::string idle_warning = "Inactivity timeout in 5 seconds...\n\r\n\r";
const std::string time_up = "Sorry, you have used up your time for today...\n\r\n\r";

std::string time_warning(int minutes)
{
    return "Warning, only " + std::to_string(minutes) + " minute(s) remaining today...\n\r\n\r";
}

// Reads the simulation's own record of driver calls, which can still be read after the run has
// ended.
bool called(sim_line_op op)
{
    for (const sim_line_call& call : sim().line_calls)
        if (call.op == op)
            return true;
    return false;
}

// The ring size is added before subtracting so that the difference is not negative when the write
// index has wrapped. With a size of 64, a read index of 60 and a write index of 2 give 66 - 60 = 6
// bytes.
size_t ring_used()
{
    return static_cast<size_t>((kit.input_write + input_ring_size - kit.input_read) %
                               input_ring_size);
}

// For scenarios that must be ended by a limit, a signal or a hotkey. If a key did reach the door,
// the run would return and show sim_returned instead of the expected exit code.
void wait_forever()
{
    door_start();
    door_get_key(true);
}

} // namespace

// Loses the carrier before a send, within one and during a wait for a key. A send that has begun
// is completed, so "hello" goes out whole although the carrier went after 3 bytes. All cases end
// with code 1 and release the port without lowering DTR.
TEST(kernel, carrier_loss_ends_the_session_at_the_next_poll)
{
    struct carrier_case {
        const char* name;
        long drop_after_bytes; // -1: by tick
        uint32_t drop_tick;
        std::string sent;
        uint32_t ended;
    };
    const carrier_case cases[] = {
        {"before a send", -1, 20, "", 20},
        {"during a send, which finishes first", 3, 0, "hello", 0},
        {"while waiting for a key", -1, 50, "hello", 50},
    };
    for (const carrier_case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
            door_start();
            // Moves the clock to the tick at which the first case drops the carrier, without a
            // poll. The send that follows is then the first to notice.
            sim_advance(20);
            door_send_string("hello");
            door_get_key(true);
        });
        if (c.drop_after_bytes < 0)
            scene.events.push_back(carrier_drops(c.drop_tick));
        const long bytes = c.drop_after_bytes;
        // The byte count is set after the reset, so that it is in force when the scenario starts.
        // With -1, the drop comes from the event instead.
        scene.before = [bytes] {
            door_kit_reset();
            sim().carrier_after_transmits = bytes;
        };
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.line_output, c.sent);
        // The scenario itself moves the clock to tick 20, so no case can end earlier. The second
        // case gives 0 for its end and is expected at 20.
        EXPECT_EQ(r.elapsed, std::max<uint32_t>(c.ended, 20));
        EXPECT_FALSE(called(sim_line_op::lower_dtr)); // no hang-up
        EXPECT_EQ(r.line_calls.back().op, sim_line_op::deinitialise);
    }
}

// The carrier drops at tick 1 and the sysop's key comes at 40. A session that looked at the line
// would be over by then.
TEST(kernel, a_local_session_never_asks_for_the_carrier)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo(60, "0 BAUD")}}, [] {
        door_start();
        door_send_string("hi");
        EXPECT_EQ(door_get_key(true), 'a');
    });
    scene.events = {sysop_presses(40, door_key::of('a')), carrier_drops(1)};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_TRUE(r.line_calls.empty());
}

// The limit is 3600 ticks and acts once it is exceeded. The warning is due 90 ticks, or about five
// seconds, before that: it is sent at 3511 and the session ends at 3601.
TEST(kernel, inactivity_warns_once_then_hangs_up)
{
    const scenario_result r =
        run_scenario(door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, wait_forever));
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(times_sent(idle_warning), 1);
    EXPECT_EQ(sent_at(idle_warning), 3600 - 90 + 1);
    EXPECT_EQ(sent_at(sleeping), 3601);
    // The timeout's text must be the last thing on the line, sent before DTR is lowered, or the
    // caller would not see it.
    EXPECT_EQ(r.line_output.substr(r.line_output.size() - sleeping.size()), sleeping);
    EXPECT_TRUE(called(sim_line_op::lower_dtr));
    EXPECT_FALSE(sim().dtr);
}

// The key at 3520 comes after the first warning at 3511. It starts the count again, so a second
// warning is due at 3520 + 3511 = 7031 and the end at 7121. A warning flag left set would suppress
// the second one.
TEST(kernel, a_key_restarts_the_idle_clock_and_clears_the_warning)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        EXPECT_EQ(door_get_key(true), 'x');
        door_get_key(true);
    });
    scene.events = {caller_sends(3520, "x")};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(times_sent(idle_warning), 2);
    EXPECT_EQ(sent_at(sleeping), 3520 + 3601);
}

// The key comes after 50,000 ticks, far past the usual limit of 3600. That is about 45 minutes of
// the 1440 the caller has, so the time limit does not interfere.
TEST(kernel, no_inactivity_check_with_a_timeout_of_0)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo(1440)}}, [] {
        door_start();
        door_session.inactivity_timeout = 0;
        EXPECT_EQ(door_get_key(true), 'q');
    });
    scene.events = {caller_sends(50'000, "q")};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_EQ(r.elapsed, 50'000u);
    EXPECT_EQ(times_sent(idle_warning), 0);
}

// By the first poll both the warning's tick and the limit have passed. Warning of five more
// seconds would be wrong then, so only the timeout's text is sent, and "late" never goes out.
TEST(kernel, a_first_poll_after_a_long_pause_ends_without_a_warning)
{
    const scenario_result r = run_scenario(door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        sim_advance(5000);
        door_send_string("late");
    }));
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.line_output, sleeping);
}

// However long the gap, a poll charges a single minute and starts the next from the present tick.
// The 5000 ticks hold more than four minutes, yet 5 becomes 4. From there each 1093 ticks take one
// more: 3 at 6093, and 0 at 9372.
TEST(kernel, minutes_are_charged_one_per_poll_with_warnings_to_the_end)
{
    const scenario_result r = run_scenario(door_scenario({{"DORINFO1.DEF", plain_dorinfo(5)}}, [] {
        door_start();
        door_session.inactivity_timeout = 0;
        sim_advance(5000); // four minutes and more without a poll
        // An empty string sends nothing but still polls, which is what charges the minute.
        door_send_string("");
        EXPECT_EQ(door_session.time_left, 4);
        EXPECT_EQ(door_session.status_minutes, 4);
        EXPECT_EQ(kit.last_minute_tick, 5000u);
        door_get_key(true);
    }));
    EXPECT_EQ(r.exit_code, 3);
    // There is no warning at 4 minutes; they begin at 3 and include 0, which comes just before the
    // final text.
    EXPECT_EQ(r.line_output,
              time_warning(3) + time_warning(2) + time_warning(1) + time_warning(0) + time_up);
    EXPECT_EQ(sent_at(time_warning(3)), 5000 + 1093);
    EXPECT_EQ(sent_at(time_up), 5000 + 4 * 1093);
    EXPECT_EQ(door_session.time_left, 0);
    EXPECT_FALSE(called(sim_line_op::lower_dtr));
}

// Minutes are counted down separately for the text file and for EXITINFO.BBS, and the first to
// reach 0 ends the session. Warnings go by the record's minutes: with 45 and 2 the caller is
// warned at 1 and 0, with 2 and 45 the end comes unannounced while 43 remain.
TEST(kernel, either_clock_reaching_0_ends_the_session_and_warnings_follow_time_left)
{
    struct clock_case {
        int text_minutes, exitinfo_minutes;
        std::string sent;
    };
    const clock_case cases[] = {
        {45, 2, time_warning(1) + time_warning(0) + time_up},
        {2, 45, time_up},
    };
    for (const clock_case& c : cases) {
        SCOPED_TRACE(c.text_minutes);
        scenario scene =
            door_scenario({{"DORINFO1.DEF", plain_dorinfo(c.text_minutes)},
                           {"EXITINFO.BBS",
                            exitinfo_bytes(1493, 2400, static_cast<int16_t>(c.exitinfo_minutes))}},
                          [] {
                              door_start();
                              door_session.inactivity_timeout = 0;
                              door_get_key(true);
                          });
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 3);
        EXPECT_EQ(r.line_output, c.sent);
        EXPECT_EQ(r.elapsed, 2 * 1093u);
        // One byte is enough here, because the minutes left are 0 or 43.
        const int16_t left =
            static_cast<int16_t>(static_cast<uint8_t>(r.files.at("EXITINFO.BBS").data[435]));
        EXPECT_EQ(left, c.exitinfo_minutes - 2);
    }
}

// Each case presses one local key, polls once and then looks at three things: the exit code, what
// got into the ring and the session. A hotkey that acts leaves the ring empty. One whose condition
// fails is passed on like any other key, as a 0 byte if it has no character.
TEST(kernel, hotkeys_act_when_their_condition_holds_and_reach_the_ring_otherwise)
{
    struct hotkey_case {
        const char* name;
        uint16_t key;
        std::function<void()> setup;
        int exit_code;               // sim_returned when the session goes on
        std::vector<uint8_t> ring;   // bytes the door gets
        std::function<bool()> check; // the session afterwards
    };
    const auto nothing = [] {};
    // A key that is no hotkey changes nothing of the session but the last key's side.
    const auto unchanged = [] {
        // Written against the starting values set in the loop below: status line on, no help page,
        // 60 minutes, keyboard on and no chat.
        return door_session.status_line == 1 && kit.help_page_shown == 0 &&
               door_session.time_left == 60 && door_session.sn_flag == 0 &&
               door_session.remote_keyboard == 1 && kit.chat_active == 0 && sim().dtr &&
               kit.last_key_local == 1;
    };
    const hotkey_case cases[] = {
        {"Alt-H hangs up", door_key::alt_h, nothing, 2, {}, [] { return !sim().dtr; }},
        {"Alt-D drops to the BBS", door_key::alt_d, nothing, 5, {}, [] { return sim().dtr; }},
        {"Alt-L locks out",
         door_key::alt_l,
         nothing,
         2,
         {},
         [] { return door_session.security_level == 0 && !sim().dtr; }},
        {"Alt-N toggles SN",
         door_key::alt_n,
         nothing,
         sim_returned,
         {},
         [] { return door_session.sn_flag == 1; }},
        {"Alt-K toggles the keyboard",
         door_key::alt_k,
         nothing,
         sim_returned,
         {},
         [] { return door_session.remote_keyboard == 0; }},
        {"Up adds a minute",
         door_key::up,
         nothing,
         sim_returned,
         {},
         [] { return door_session.time_left == 61 && door_session.status_minutes == 61; }},
        {"Up at 1440",
         door_key::up,
         [] { door_session.time_left = 1440; },
         sim_returned,
         {0},
         [] { return door_session.time_left == 1440 && door_session.status_minutes == 60; }},
        {"Down takes a minute",
         door_key::down,
         nothing,
         sim_returned,
         {},
         [] { return door_session.time_left == 59 && door_session.status_minutes == 59; }},
        {"Down at 1 ends the session",
         door_key::down,
         [] { door_session.time_left = 1; },
         3,
         {},
         [] { return door_session.time_left == 0; }},
        {"Down at 0",
         door_key::down,
         [] { door_session.time_left = 0; },
         3,
         {0},
         [] { return door_session.time_left == 0 && door_session.status_minutes == 60; }},
        {"F9 shows help",
         door_key::f9,
         nothing,
         sim_returned,
         {},
         [] { return door_session.status_line == 0 && kit.help_page_shown == 1; }},
        {"F9 during help",
         door_key::f9,
         [] {
             door_session.status_line = 0;
             kit.help_page_shown = 1;
         },
         sim_returned,
         {0},
         [] { return kit.help_page_shown == 1; }},
        {"F1 during help",
         door_key::f1,
         [] {
             door_session.status_line = 0;
             kit.help_page_shown = 1;
         },
         sim_returned,
         {},
         [] { return door_session.status_line == 1 && kit.help_page_shown == 0; }},
        {"F1 without help",
         door_key::f1,
         nothing,
         sim_returned,
         {0},
         [] { return door_session.status_line == 1; }},
        {"Esc outside chat",
         door_key::escape,
         nothing,
         sim_returned,
         {0x1B},
         [] { return kit.last_key_local == 1; }},
        {"a letter",
         door_key::of('a'),
         nothing,
         sim_returned,
         {'a'},
         [] { return kit.last_key_local == 1; }},
        {"F5, no hotkey", door_key::f5, nothing, sim_returned, {0}, unchanged},
        {"Esc in chat ends it",
         door_key::escape,
         [] { kit.chat_active = 1; },
         sim_returned,
         {},
         [] { return kit.chat_active == 0; }},
    };
    for (const hotkey_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> setup = c.setup;
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [setup] {
            door_start();
            door_session.status_line = 1;
            kit.status_was_on = 1;
            setup();
            // The key is pressed at tick 5 and polled at 7. Activity is dated by the poll, which
            // is why 7 is expected below.
            sim_advance(7);
            door_kernel();
        });
        scene.events = {sysop_presses(5, c.key)};
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        std::vector<uint8_t> ring;
        // Compares the two indexes instead of popping until 0, since a 0 byte is a real entry in
        // several cases.
        while (kit.input_read != kit.input_write)
            ring.push_back(door_pop_key());
        EXPECT_EQ(ring, c.ring);
        EXPECT_TRUE(c.check());
        EXPECT_EQ(kit.last_activity_tick, 7u); // every local key restarts the idle clock
    }
}

// Alt-L does more than hang up: the security level in the record is set to 0, so that the BBS
// finds it when the door has ended. The two bytes compared are the ones at offset 373.
TEST(kernel, lock_out_writes_security_level_0_back)
{
    scenario scene = door_scenario(
        {{"DORINFO1.DEF", plain_dorinfo()}, {"EXITINFO.BBS", exitinfo_bytes(1493)}}, wait_forever);
    scene.events = {sysop_presses(30, door_key::alt_l)};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 2);
    // The length is given because a string built from the literal alone would stop at the first
    // NUL and be empty.
    EXPECT_EQ(r.files.at("EXITINFO.BBS").data.substr(373, 2), std::string("\0\0", 2));
    EXPECT_TRUE(called(sim_line_op::lower_dtr));
}

// With the keyboard off, the caller's bytes are taken from the driver and thrown away, though they
// still count as activity. With it on, they fill the ring up to 63; the 64th byte finds no room
// and is dropped.
TEST(kernel, caller_bytes_fill_the_ring_unless_the_keyboard_is_off)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        door_session.remote_keyboard = 0;
        sim_advance(3000);
        door_kernel();
        EXPECT_EQ(ring_used(), 0u);
        // The discarded letters restart the idle clock, so a caller whose keyboard is off is not
        // timed out while typing.
        EXPECT_EQ(kit.last_activity_tick, 3000u);
        EXPECT_TRUE(sim().line_input.empty());

        door_session.remote_keyboard = 1;
        // Set to the sysop's side first, so that the 0 checked after the poll can only come from
        // the caller's bytes.
        kit.last_key_local = 1;
        sim_advance(10);
        door_kernel();
        EXPECT_EQ(kit.last_key_local, 0);
        EXPECT_EQ(ring_used(), 63u);
        for (int i = 0; i < 63; ++i)
            EXPECT_EQ(door_pop_key(), static_cast<uint8_t>(i + 1));
    });
    std::string sixty_four;
    // The values run from 1 to 64, so a lost or swapped byte shows. CR is followed by 14 and LF
    // comes before it, so no byte is folded into an Enter.
    for (int i = 1; i <= 64; ++i)
        sixty_four += static_cast<char>(i);
    scene.events = {caller_sends(3000, "abc"), caller_sends(3010, sixty_four)};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}

// Terminals send Enter as CR, CR LF or CR NUL. The CR is kept and one LF or NUL directly after it
// is dropped, even if it comes in a later poll. A second LF, or one with no CR before it, is a key
// of its own.
TEST(kernel, an_lf_or_nul_right_after_the_callers_cr_is_the_same_enter)
{
    struct enter_case {
        const char* name;
        std::vector<std::string> polls; // what the caller sent before each poll
        std::string keys;               // what reached the ring
    };
    const enter_case cases[] = {
        {"CR LF", {"ab\r\ncd"}, "ab\rcd"},
        {"CR NUL", {std::string("ab\r\0cd", 6)}, "ab\rcd"},
        {"CR, then LF in the next poll", {"ab\r", "\ncd"}, "ab\rcd"},
        {"CR, then NUL in the next poll", {"ab\r", std::string("\0cd", 3)}, "ab\rcd"},
        {"CR, a poll with nothing, then LF", {"ab\r", "", "\ncd"}, "ab\rcd"},
        {"a lone LF stays", {"ab\ncd"}, "ab\ncd"},
        {"a lone NUL stays", {std::string("a\0b", 3)}, std::string("a\0b", 3)},
        {"only one LF goes", {"\r\n\n"}, "\r\n"},
        {"CR CR LF is two Enters", {"\r\r\n"}, "\r\r"},
        {"LF CR", {"\n\r"}, "\n\r"},
        {"CR LF CR LF", {"\r\n\r\n"}, "\r\r"},
    };
    for (const enter_case& c : cases) {
        SCOPED_TRACE(c.name);
        static std::vector<std::string> polls;
        static std::string keys;
        polls = c.polls;
        keys.clear();
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
            door_start();
            for (const std::string& bytes : polls) {
                for (char b : bytes)
                    sim().line_input.push_back(static_cast<uint8_t>(b));
                door_kernel();
                EXPECT_TRUE(sim().line_input.empty());
            }
            // The count is taken first and then popped that many times. Stopping at a 0 from
            // door_pop_key() would lose the lone NUL that one case expects.
            for (size_t n = ring_used(); n > 0; --n)
                keys += static_cast<char>(door_pop_key());
        });
        EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
        EXPECT_EQ(keys, c.keys);
    }
}

// Remembering the CR must not depend on whether it was stored. The CR at tick 10 is discarded
// because the keyboard is off; at 20 the keyboard is on again and "\nx" arrives. Only the x
// reaches the ring, since the LF still belongs to that CR.
TEST(kernel, a_folded_lf_still_counts_as_the_callers_and_the_keyboard_off_keeps_the_fold)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        // The CR comes while the caller's keyboard is off: the LF after it is still its Enter.
        door_session.remote_keyboard = 0;
        sim_advance(10);
        door_kernel();
        door_session.remote_keyboard = 1;
        kit.last_key_local = 1;
        sim_advance(10);
        door_kernel();
        EXPECT_EQ(ring_used(), 1u);
        EXPECT_EQ(door_pop_key(), 'x');
        EXPECT_EQ(kit.last_activity_tick, 20u);
        EXPECT_EQ(kit.last_key_local, 0);
    });
    scene.events = {caller_sends(10, "\r"), caller_sends(20, "\nx")};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}

// The idle limit ends the run at 3601, and the waits on the way are recorded as they were asked
// for.
TEST(kernel, a_waiting_door_sleeps_until_the_next_deadline)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, wait_forever);
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 4);
    const std::vector<uint32_t>& waits = sim().wait_requests;
    ASSERT_GE(waits.size(), 3u);
    // The status refresh every 101 ticks is the nearest deadline, then the minute charge.
    EXPECT_EQ(waits[0], 101u);
    EXPECT_EQ(waits[1], 101u);
    EXPECT_LT(waits.size(), 60u); // about one wait per deadline over 3601 ticks, no spinning
    uint64_t slept = 0;
    for (uint32_t w : waits)
        slept += w;
    // The waits add up to exactly the tick at which the session ends, so none ran past the
    // deadline it was meant for.
    EXPECT_EQ(slept, 3601u);
}

namespace {

// The caller's terminal took `taken` bytes of a long text and then no more.
constexpr long taken = 100;
const std::string long_text(3000, 'x');

// The minutes left are two bytes at offset 435, low byte first: 2Ch and 01h make 300. Each goes
// through uint8_t so that a byte above 7Fh is not extended with its sign.
int16_t exitinfo_minutes(const scenario_result& r)
{
    const std::string& data = r.files.at("EXITINFO.BBS").data;
    return static_cast<int16_t>(static_cast<uint8_t>(data[435]) | static_cast<uint8_t>(data[436])
                                                                      << 8);
}

} // namespace

// The line takes 100 of 3000 bytes and then no more, so limits, carrier loss and hotkeys must act
// while door_send_string() is still waiting for room. Each case ends at its own tick, releases the
// port and writes the remaining minutes back.
TEST(kernel, a_caller_who_stops_reading_cannot_hold_the_door)
{
    // give_up: the poll's own text waits about two seconds for room, then the session ends.
    constexpr uint32_t give_up = 37;
    struct stall_case {
        const char* name;
        int minutes;
        std::vector<sim_event> events;
        int exit_code;
        uint32_t ended;
        bool hung_up;
    };
    const stall_case cases[] = {
        // The last warning waits and gives up; the text after it does not wait again.
        {"the time limit", 1, {}, 3, 1093 + give_up, false},
        // The warning before it gave up already: the timeout's own text does not wait.
        {"the inactivity timeout", 60, {}, 4, 3601, true},
        {"carrier loss", 60, {carrier_drops(500)}, 1, 500, false},
        {"the sysop's hang-up key", 60, {sysop_presses(300, 0x2300)}, 2, 300, true},
        {"the sysop's time key",
         60,
         {sysop_presses(300, 0x5000), sysop_presses(301, 0x2000)},
         5,
         301,
         false},
    };
    for (const stall_case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = door_scenario(
            {{"DORINFO1.DEF", plain_dorinfo(c.minutes)},
             {"EXITINFO.BBS", exitinfo_bytes(1493, 2400, static_cast<int16_t>(c.minutes))}},
            [] {
                door_start();
                // Limited only after door_start(), so start-up runs on a line that works normally.
                sim().line_room = taken;
                door_send_string(long_text.c_str());
                door_get_key(true);
            });
        scene.events = c.events;
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.elapsed, c.ended);
        // Not even the ending texts got through: nothing was sent that the line had no room for.
        EXPECT_EQ(r.line_output, long_text.substr(0, taken));
        EXPECT_EQ(!sim().dtr, c.hung_up);
        EXPECT_EQ(r.line_calls.back().op,
                  sim_line_op::deinitialise); // the port released all the same
        // One minute is charged per 1093 ticks. The idle case ends at 3601 and so has used 3,
        // leaving 57 of 60; the time limit's case ends at 1130 and has used its only one. The
        // sysop's Down key costs one more.
        const int charged = static_cast<int>(c.ended / 1093);
        const int down_key = std::string(c.name) == "the sysop's time key" ? 1 : 0;
        EXPECT_EQ(exitinfo_minutes(r), c.minutes - charged - down_key);
    }
}

// Two pictures of the screen are taken while the line accepts nothing: at tick 50, and at 1200
// after the first of the two minutes was charged at 1093. The status line has to follow although
// the send is still waiting.
TEST(kernel, the_local_screen_stays_live_while_the_line_is_full)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo(2)}}, [] {
        door_session.status_line = 1;
        door_start();
        sim().line_room = 0;
        door_send_string("hello sysop");
        door_get_key(true);
    });
    scene.events = {screen_snapshot(50), screen_snapshot(1200)};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.line_output, "");
    ASSERT_EQ(sim().snapshots.size(), 2u);
    // Rows and columns count from 1 here, so row 25 is the status line at the bottom.
    const auto text = [](const screen_model& screen, int row) {
        char line[screen_columns + 1];
        screen_row_text(screen, row, 1, screen_columns, line);
        return std::string(line);
    };
    // The text goes on in step with the line: its first byte waits for room.
    EXPECT_EQ(text(sim().snapshots[0], 1).substr(0, 2), "h ");
    // The minute charged while the door waited for the line shows on the status line, and
    // the warning that the caller could not be sent shows on the local screen.
    EXPECT_NE(text(sim().snapshots[0], 25).find("2 mins"), std::string::npos)
        << text(sim().snapshots[0], 25);
    const std::string first_row = text(sim().snapshots[1], 1);
    EXPECT_EQ(first_row.substr(0, 1), "h");
    // The warning starts in column 2, straight after the one letter of the blocked text that
    // reached the screen.
    EXPECT_EQ(first_row.substr(1, 39), time_warning(1).substr(0, 39));
    EXPECT_NE(text(sim().snapshots[1], 25).find("1 mins"), std::string::npos)
        << text(sim().snapshots[1], 25);
}

// The line opens again at tick 3000, before the idle limit has anything to say. The rest of the
// long text must go out first and "end" after it, with nothing lost or sent twice.
TEST(kernel, a_caller_who_reads_again_gets_every_byte_in_order)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        sim().line_room = taken;
        door_send_string(long_text.c_str());
        door_send_string("end");
        EXPECT_EQ(door_get_key(true), 'k');
    });
    // The caller reads again before the idle warning, and while the door waited its keys
    // still reached the ring.
    scene.events = {caller_sends(50, "k"), caller_reads_again(3000)};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_EQ(r.line_output, long_text + "end");
    // The k typed at tick 50 was already in the ring, so door_get_key() returns without waiting
    // and the run ends at the tick the line opened.
    EXPECT_EQ(r.elapsed, 3000u);
}

// A request to end gives code 1 for remote and local sessions alike, whether it comes during a
// wait or is there before start-up. No text is sent, but EXITINFO.BBS is still written back.
TEST(kernel, the_systems_request_to_end_ends_either_kind_of_session_as_carrier_loss)
{
    const struct {
        const char* name;
        const char* baud;
        uint32_t tick;
    } cases[] = {
        {"remote, while waiting", "2400 BAUD,N,8,1", 40},
        {"local, while waiting", "0 BAUD", 40},
        {"remote, before start-up", "2400 BAUD,N,8,1", 0},
        {"local, before start-up", "0 BAUD", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo(60, c.baud)},
                                        {"EXITINFO.BBS", exitinfo_bytes(1493, 2400, 60)}},
                                       wait_forever);
        scene.events = {end_signalled(c.tick)};
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 1);
        // The session ends in the tick of the request; a wait in progress must be broken off, not
        // slept through to its deadline.
        EXPECT_EQ(r.elapsed, c.tick);
        EXPECT_TRUE(sim().dtr); // no hang-up
        EXPECT_EQ(r.files_written, std::vector<std::string>{"EXITINFO.BBS"});
        EXPECT_EQ(r.line_output, "");
    }
}

// A single poll takes at most 4096 bytes, so a caller who sends without pause cannot keep the door
// inside it. Of 5000 bytes, 904 are left for the second poll. The ring holds 63 of them and the
// bytes that find it full are dropped.
TEST(kernel, a_poll_moves_a_bounded_number_of_caller_bytes)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        door_kernel();
        EXPECT_EQ(sim().line_input.size(), 5000u - 4096u);
        EXPECT_EQ(ring_used(), 63u);
        door_kernel();
        EXPECT_TRUE(sim().line_input.empty());
    });
    scene.events = {caller_sends(0, std::string(5000, 'z'))};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}
