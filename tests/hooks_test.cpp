// The door's hooks: when the kit calls them and what their answers change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "tests/board.h"

namespace {

// Plays sessions to their end and checks which hooks ran, with what arguments, and what the caller
// was sent. The hooks log into these globals, which outlive a run, so reset_seen has to come
// before a scenario whose log is compared. A scenario's body sets its hooks, calls door_start, and
// then waits in door_get_key, polls once with door_kernel, or ends itself. run_scenario returns
// when the session is over, and only then are the logs and the exit code compared.
std::vector<int> exits_seen;    // what door_on_exit was called with
std::vector<int> warnings_seen; // what the warning hooks were called with
int sysop_key_calls;

// Logs the code first and then sends text, so a test can see both that the hook ran and that its
// output got through.
void save_on_exit(int16_t exit_code)
{
    exits_seen.push_back(exit_code);
    door_send_string("saving\n\r");
}

void reset_seen()
{
    exits_seen.clear();
    warnings_seen.clear();
    sysop_key_calls = 0;
}

// A door that waits for keys until the session ends.
void waiting_door()
{
    door_on_exit = save_on_exit;
    door_start();
    for (;;)
        door_get_key(true);
}

} // namespace

TEST(hooks, the_exit_hook_is_called_once_at_every_kind_of_end)
{
    struct end_case {
        const char* name;
        std::vector<sim_event> events;
        int minutes;
        bool door_ends;
        int exit_code;
    };
    // The minutes let the named end come first: one minute runs out before the inactivity limit,
    // while 60 outlast it. Hang-up and lock-out share exit code 2, lost carrier and the signal
    // share 1.
    const end_case cases[] = {
        {"carrier lost", {carrier_drops(100)}, 60, false, 1},
        {"time up", {}, 1, false, 3},
        {"inactivity", {}, 60, false, 4},
        {"sysop hang-up", {sysop_presses(50, door_key::alt_h)}, 60, false, 2},
        {"sysop drop", {sysop_presses(50, door_key::alt_d)}, 60, false, 5},
        {"lock-out", {sysop_presses(50, door_key::alt_l)}, 60, false, 2},
        {"the door's own end", {}, 60, true, 0},
        {"a hang-up signal", {end_signalled(80)}, 60, false, 1},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_seen();
        const bool door_ends = c.door_ends;
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo(c.minutes)}}, [door_ends] {
            if (door_ends) {
                door_on_exit = save_on_exit;
                door_start();
                door_shutdown(0, 0);
            }
            waiting_door();
        });
        scene.events = c.events;
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        // Comparing with a one-element vector checks the count and the code together: a second
        // call would add an element.
        EXPECT_EQ(exits_seen, std::vector<int>{c.exit_code});
        if (c.exit_code != 1) {
            // What the door says on its way out still reaches the caller.
            EXPECT_NE(r.line_output.find("saving\n\r"), std::string::npos);
        }
    }
}

TEST(hooks, no_hook_means_no_call_and_an_end_from_inside_the_hook_calls_it_no_second_time)
{
    reset_seen();
    scenario quiet = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        door_shutdown(0, 0);
    });
    EXPECT_EQ(run_scenario(quiet).exit_code, 0);
    // This also needs the hook set by an earlier run not to carry over into this one.
    EXPECT_TRUE(exits_seen.empty());

    scenario nested = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        // Shutting down with 0 calls this hook with 0; its own door_shutdown(9, 0) then ends the
        // session without calling it again. So the run's exit code is 9, though the hook has seen
        // only 0.
        door_on_exit = [](int16_t exit_code) {
            exits_seen.push_back(exit_code);
            door_shutdown(9, 0);
        };
        door_start();
        door_shutdown(0, 0);
    });
    EXPECT_EQ(run_scenario(nested).exit_code, 9);
    EXPECT_EQ(exits_seen, std::vector<int>{0});
}

TEST(hooks, a_warning_hook_hears_each_warning_and_may_say_it_in_place_of_the_kit)
{
    reset_seen();
    scenario timed = door_scenario({{"DORINFO1.DEF", plain_dorinfo(4)}}, [] {
        // True means the door has said it and the kit stays silent; false leaves the kit's text in
        // place. Here only the two-minute warning is replaced.
        door_on_time_warning = [](int minutes) {
            warnings_seen.push_back(minutes);
            if (minutes != 2)
                return false;
            door_send_string("two minutes, traveller\n\r");
            return true;
        };
        door_start();
        for (;;)
            door_get_key(true);
    });
    // A key now and then keeps the inactivity timeout away.
    for (uint32_t tick = 1000; tick < 5 * 1093; tick += 1000)
        timed.events.push_back(caller_sends(tick, "x"));
    const scenario_result r = run_scenario(timed);
    // At about 1092 ticks a minute the keys, 1000 ticks apart, come some 55 seconds after one
    // another up to tick 5000, past the caller's four minutes. So time runs out (3) and not
    // patience (4).
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(warnings_seen, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(times_sent("Warning, only 3 minute(s)"), 1);
    EXPECT_EQ(times_sent("Warning, only 2 minute(s)"), 0);
    EXPECT_EQ(times_sent("two minutes, traveller"), 1);
    EXPECT_EQ(times_sent("Warning, only 0 minute(s)"), 1);

    for (const bool says_it : {true, false}) {
        SCOPED_TRACE(says_it);
        reset_seen();
        scenario idle = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [says_it] {
            if (says_it)
                door_on_idle_warning = [](int seconds) {
                    warnings_seen.push_back(seconds);
                    return true;
                };
            else
                door_on_idle_warning = [](int seconds) {
                    warnings_seen.push_back(seconds);
                    return false;
                };
            door_start();
            for (;;)
                door_get_key(true);
        });
        EXPECT_EQ(run_scenario(idle).exit_code, 4);
        EXPECT_EQ(warnings_seen, std::vector<int>{5});
        EXPECT_EQ(times_sent("Inactivity timeout in 5 seconds..."), says_it ? 0 : 1);
        // The hook can replace the warning only: the closing message is sent whatever it answered.
        EXPECT_EQ(times_sent("User sleeping at keyboard"), 1);
    }
}

TEST(hooks, the_doors_own_hotkey_is_acted_on_like_the_kits_and_never_takes_one_of_theirs)
{
    struct key_case {
        const char* name;
        uint16_t door_key;
        bool hook;
        uint16_t pressed;
        int exit_code;
        int calls;
        std::vector<uint8_t> ring;
    };
    // `ring` is what is left for the door to read: an Alt key nobody acts on leaves one 0 byte, a
    // key acted on leaves nothing. sim_returned means the body came back with the session not
    // ended. In the last row the door claims the kit's Alt-H: the kit still hangs up with 2, and
    // the hook is not called.
    const key_case cases[] = {
        {"the door's key", door_key::alt_x, true, door_key::alt_x, sim_returned, 1, {}},
        {"another key", door_key::alt_x, true, door_key::alt_y, sim_returned, 0, {0}},
        {"a letter as the door's key",
         door_key::of('s'),
         true,
         door_key::of('s'),
         sim_returned,
         1,
         {}},
        {"no action set", door_key::alt_x, false, door_key::alt_x, sim_returned, 0, {0}},
        {"the kit's hang-up key", door_key::alt_h, true, door_key::alt_h, 2, 0, {}},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_seen();
        const uint16_t door_key = c.door_key;
        const bool hook = c.hook;
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [door_key, hook] {
            door_start();
            door_sysop_key = door_key;
            if (hook)
                door_on_sysop_key = [] {
                    ++sysop_key_calls;
                    door_send_string("sysop menu");
                };
            // Moves time past the key pressed at 5, so that the single door_kernel call finds it.
            sim_advance(7);
            door_kernel();
        });
        scene.events = {sysop_presses(5, c.pressed)};
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(sysop_key_calls, c.calls);
        EXPECT_EQ(times_sent("sysop menu"), c.calls);
        std::vector<uint8_t> ring;
        // The ring is empty once the two positions meet. The kit's state is still there after the
        // run, so leftover keys can be popped here.
        while (kit.input_read != kit.input_write)
            ring.push_back(door_pop_key());
        EXPECT_EQ(ring, c.ring);
    }
}
