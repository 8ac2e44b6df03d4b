// Reading keys and lines from the caller and the sysop.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "tests/board.h"

using namespace doorkit;

namespace {

// Carries the text out of the scenario: the buffer it is read into is gone by the time the
// assertions run.
std::string typed_line;

} // namespace

// Compares the text stored and the bytes echoed to the caller. An accepted key is echoed as it is,
// an erasure as "\b \b" and Enter as "\n\r". A key that is ignored, because the line is full,
// empty or the key is out of range, echoes nothing.
TEST(input, line_input_takes_what_fits_its_range_and_length)
{
    struct line_case {
        const char* name;
        std::string keys;
        int max;
        std::string text, echo;
    };
    const line_case cases[] = {
        {"backspace with nothing typed", "\bab\r", 30, "ab", "ab\n\r"},
        {"past the maximum", "abcdef\r", 3, "abc", "abc\n\r"},
        {"the maximum exactly", "abc\r", 3, "abc", "abc\n\r"},
        {"backspaces", "ab\b\bc\r", 30, "c", "ab\b \b\b \bc\n\r"},
        {"enter at once", "\r", 30, "", "\n\r"},
        {"a line feed is not enter", "a\nb\r", 30, "ab", "ab\n\r"},
        {"DEL is backspace", "chesx\x7fs\r", 30, "chess", "chesx\b \bs\n\r"},
        {"DEL with nothing typed",
         "\x7f"
         "ab\r",
         30,
         "ab",
         "ab\n\r"},
        {"DEL and backspace mixed",
         "abc\x7f\b\x7f\x7f"
         "d\r",
         30,
         "d",
         "abc\b \b\b \b\b \bd\n\r"},
        {"DEL at the maximum",
         "abc\x7f"
         "d\r",
         3,
         "abd",
         "abc\b \bd\n\r"},
        {"outside the range",
         "\x1f\x80\xff"
         "z\r",
         30,
         "z",
         "z\n\r"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Static, so that the scenario's function can read it without capturing it; it is set anew
        // for each case.
        static int max;
        max = c.max;
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
            char buffer[31];
            // There is no door_start() before this call, so it has to work on a session that has
            // not been started yet. The buffer of 31 holds the largest maximum, 30, and the
            // terminator.
            door_input_str(buffer, max, 0x20, 0x7F);
            typed_line = buffer;
        });
        scene.events = {caller_sends(10, c.keys)};
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(typed_line, c.text);
        EXPECT_EQ(r.line_output, c.echo);
    }
}

// The sysop's keys carry the character in their low byte, so 0E08h erases like 08h and 0E7Fh like
// DEL. With a lowest character of 01h, an erasing key on an empty line is stored instead, and DEL
// is stored and echoed as 08h.
TEST(input, del_is_backspace_from_either_side_and_in_any_range)
{
    struct del_case {
        const char* name;
        std::vector<sim_event> events;
        uint8_t lowest;
        std::string text, echo;
    };
    const del_case cases[] = {
        {"the sysop's Backspace as the console decodes it",
         {caller_sends(10, "ab"), sysop_presses(20, 0x0E08), sysop_presses(30, 0x1C0D)},
         0x20,
         "a",
         "ab\b \b\n\r"},
        {"the sysop's Ctrl-Backspace",
         {caller_sends(10, "ab"), sysop_presses(20, 0x0E7F), sysop_presses(30, 0x1C0D)},
         0x20,
         "a",
         "ab\b \b\n\r"},
        // Where the range takes 08h, a backspace with nothing typed is a character; so is DEL.
        {"backspace with nothing typed", {caller_sends(10, "\ba\r")}, 0x01, "\ba", "\ba\n\r"},
        {"DEL with nothing typed",
         {caller_sends(10,
                       "\x7f"
                       "a\r")},
         0x01,
         "\ba",
         "\ba\n\r"},
    };
    for (const del_case& c : cases) {
        SCOPED_TRACE(c.name);
        static uint8_t lowest;
        lowest = c.lowest;
        scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
            char buffer[31];
            // The top of the range is FFh here, so DEL lies inside it and must still be treated as
            // a backspace.
            door_input_str(buffer, 30, lowest, 0xFF);
            typed_line = buffer;
        });
        scene.events = c.events;
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(typed_line, c.text);
        EXPECT_EQ(r.line_output, c.echo);
    }
}

TEST(input, get_key_without_waiting_polls_once_and_a_wait_passes_over_zero_bytes)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        // Counted after door_start(), since start-up makes driver calls of its own.
        const size_t calls = sim().line_calls.size();
        const uint32_t waits = sim().waits;
        EXPECT_EQ(door_get_key(false), 0);
        // One poll, and one status call tells it both the carrier and that no data waits.
        EXPECT_EQ(sim().line_calls.size(), calls + 1);
        EXPECT_EQ(sim().line_calls.back().op, sim_line_op::status);
        EXPECT_EQ(sim().waits, waits);
        // F5 and Left arrive first and put zero bytes in the ring. Returning one would look like
        // "no key", so the waiting call skips both and gives the x that comes at tick 10.
        EXPECT_EQ(door_get_key(true), 'x');
    });
    scene.events = {
        sysop_presses(5, door_key::f5), sysop_presses(6, door_key::left), caller_sends(10, "x")};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}

// Input waits in three places: two keys in the ring, the caller's text in the driver and one key
// in the local keyboard. The first two are thrown away. The k survives because the poll that
// follows the purge fetches it.
TEST(input, clear_input_purges_before_its_poll_and_keeps_what_the_poll_brings)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        door_push_key('o');
        door_push_key('l');
        sim_advance(10); // "typed ahead" waits in the driver, a local key in the keyboard
        const size_t calls = sim().line_calls.size();
        door_clear_input();
        ASSERT_GE(sim().line_calls.size(), calls + 1);
        // The index is the count taken beforehand, so this is the first driver call
        // door_clear_input() made. A poll before the purge would bring the old text into the ring.
        EXPECT_EQ(sim().line_calls[calls].op, sim_line_op::purge_input);
        EXPECT_EQ(door_pop_key(), 'k');
        EXPECT_EQ(door_pop_key(), 0);
    });
    scene.events = {caller_sends(10, "typed ahead"), sysop_presses(10, door_key::of('k'))};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}

// The length is checked as a range because the pause depends on where in a clock second it starts.
// At about 18.2 ticks a second, 18 ticks are one second and 37 cover two.
TEST(input, sleep_pauses_without_polling)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        const size_t calls = sim().line_calls.size();
        const uint32_t start = sim().elapsed;
        door_sleep(2);
        const uint32_t slept = sim().elapsed - start;
        EXPECT_GE(slept, 18u); // at least a second
        EXPECT_LE(slept, 37u); // at most two
        EXPECT_EQ(sim().line_calls.size(), calls);
        // All three letters arrived at tick 5, during the pause. They are still in the driver
        // because nothing polled for them.
        EXPECT_EQ(sim().line_input.size(), 3u); // the caller's keys wait in the driver
    });
    scene.start_tick = 9; // half a second into a second of the clock
    scene.events = {caller_sends(5, "abc")};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}
