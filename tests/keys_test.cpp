// The caller's keys as words: sequences decoded however the line cuts them, nothing of a
// sequence taken for typing, a lone Esc after its pause, and the clock's waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_keys.h"
#include "kit/io/key_sequences.h"
#include "kit/session/kit_state.h"
#include "tests/board.h"

using namespace doorkit;

namespace {

struct sequence_case {
    std::string bytes;
    uint16_t key;
};

// Every sequence the kit decodes to a key, as terminals send them.
const std::vector<sequence_case> key_sequences = {
    {"\x1b[A", door_key::up},
    {"\x1b[B", door_key::down},
    {"\x1b[C", door_key::right},
    {"\x1b[D", door_key::left},
    {"\x1bOA", door_key::up},
    {"\x1bOB", door_key::down},
    {"\x1bOC", door_key::right},
    {"\x1bOD", door_key::left},
    {"\x1b[H", door_key::home},
    {"\x1b[F", door_key::end},
    {"\x1bOH", door_key::home},
    {"\x1bOF", door_key::end},
    {"\x1b[1~", door_key::home},
    {"\x1b[2~", door_key::insert},
    {"\x1b[3~", door_key::del},
    {"\x1b[4~", door_key::end},
    {"\x1b[5~", door_key::page_up},
    {"\x1b[6~", door_key::page_down},
    {"\x1b[7~", door_key::home},
    {"\x1b[8~", door_key::end},
    {"\x1bOP", door_key::f1},
    {"\x1bOQ", door_key::f2},
    {"\x1bOR", door_key::f3},
    {"\x1bOS", door_key::f4},
    {"\x1b[11~", door_key::f1},
    {"\x1b[12~", door_key::f2},
    {"\x1b[13~", door_key::f3},
    {"\x1b[14~", door_key::f4},
    {"\x1b[15~", door_key::f5},
    {"\x1b[17~", door_key::f6},
    {"\x1b[18~", door_key::f7},
    {"\x1b[19~", door_key::f8},
    {"\x1b[20~", door_key::f9},
    {"\x1b[21~", door_key::f10},
    {"\x1b[23~", door_key::f11},
    {"\x1b[24~", door_key::f12},
    {"\x1b[[A", door_key::f1}, // the Linux console
    {"\x1b[[E", door_key::f5},
    {"\x1bOM", door_key::enter}, // the keypad's Enter in application mode
    {"\x1b[Z", door_key::shift_tab},
    // xterm's modifiers are taken as the plain key.
    {"\x1b[1;5C", door_key::right},
    {"\x1b[1;2A", door_key::up},
    {"\x1b[1;3H", door_key::home},
    {"\x1b[3;5~", door_key::del},
    {"\x1b[6;2~", door_key::page_down},
    {"\x1b[24;5~", door_key::f12},
    {"\x1b[1;2P", door_key::f1},
    {"\x1b[1;10S", door_key::f4},
};

// Complete sequences that are no key of the kit's: never a key, never typing.
const std::vector<std::string> no_keys = {
    "\x1b[?1;2c",        // the terminal's device attributes
    "\x1b[200~",         // a paste's marks
    "\x1b[201~",         //
    "\x1b[2C",           // a cursor move by 2 is no key
    "\x1b[1;5X",         // an unknown final
    "\x1b[<0;10;20M",    // an SGR mouse report
    "\x1b[9~",           // a number with no key
    "\x1bOx",            // the keypad's 8 in application mode
    "\x1b[1;2;3;4;5;6~", // long
};

std::vector<uint16_t> keys_read;
std::vector<uint32_t> ticks_read;

// Reads `count` keys with door_read_key, keeping each and the tick it came at.
std::function<void()> read_keys(int count)
{
    return [count] {
        door_start();
        for (int i = 0; i < count; ++i) {
            keys_read.push_back(door_read_key());
            ticks_read.push_back(sim().elapsed);
        }
    };
}

// Runs a remote plain caller who sends `pieces`, each at its tick.
scenario_result caller_sends_pieces(const std::vector<std::pair<uint32_t, std::string>>& pieces,
                                    std::function<void()> body)
{
    keys_read.clear();
    ticks_read.clear();
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, std::move(body));
    for (const auto& [tick, bytes] : pieces)
        scene.events.push_back(caller_sends(tick, bytes));
    return run_scenario(scene);
}

} // namespace

TEST(keys, each_sequence_is_its_key_however_the_line_cuts_it)
{
    for (const sequence_case& c : key_sequences) {
        // Whole, cut in two at every byte, and one byte a tick (55 ms apart).
        std::vector<std::vector<std::pair<uint32_t, std::string>>> cuts = {{{10, c.bytes}}};
        for (size_t at = 1; at < c.bytes.size(); ++at)
            cuts.push_back({{10, c.bytes.substr(0, at)}, {11, c.bytes.substr(at)}});
        std::vector<std::pair<uint32_t, std::string>> bytewise;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            bytewise.emplace_back(10 + i, c.bytes.substr(i, 1));
        cuts.push_back(bytewise);
        for (auto& pieces : cuts) {
            SCOPED_TRACE(testing::Message() << "sequence " << testing::PrintToString(c.bytes)
                                            << " in " << pieces.size() << " pieces");
            pieces.emplace_back(40, "x");
            caller_sends_pieces(pieces, read_keys(2));
            ASSERT_EQ(keys_read.size(), 2u);
            EXPECT_EQ(keys_read[0], c.key);
            EXPECT_EQ(keys_read[1], door_key::of('x')); // nothing of the sequence was left
        }
    }
}

TEST(keys, a_sequence_that_is_no_key_never_reaches_the_door_as_typing)
{
    for (const std::string& bytes : no_keys) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        caller_sends_pieces({{10, bytes}, {20, "x"}}, read_keys(1));
        EXPECT_EQ(keys_read, std::vector<uint16_t>{door_key::of('x')});
    }
}

TEST(keys, a_cursor_report_is_kept_for_the_kit_and_reaches_neither_read)
{
    caller_sends_pieces({{10, "\x1b[24;"}, {11, "132R"}, {20, "x"}}, [] {
        door_start();
        keys_read.push_back(door_get_key(true)); // the raw bytes leave it out too
    });
    EXPECT_EQ(keys_read, std::vector<uint16_t>{'x'});
    EXPECT_EQ(kit.cursor_report_row, 24);
    EXPECT_EQ(kit.cursor_report_column, 132);
}

TEST(keys, a_lone_esc_is_esc_once_nothing_follows_within_the_bound)
{
    struct esc_case {
        const char* name;
        std::vector<std::pair<uint32_t, std::string>> pieces;
        std::vector<uint16_t> keys;
    };
    const uint16_t esc = door_key::escape;
    const esc_case cases[] = {
        {"alone", {{10, "\x1b"}}, {esc}},
        {"and a letter at once", {{10, "\x1bx"}}, {esc, door_key::of('x')}},
        {"twice", {{10, "\x1b\x1b"}}, {esc, esc}},
        {"before a whole sequence", {{10, "\x1b\x1b[A"}}, {esc, door_key::up}},
        // A sequence's rest that comes after the bound is typing of its own.
        {"with [A after the bound", {{10, "\x1b"}, {14, "[A"}}, {esc, door_key::of('['), door_key::of('A')}},
        {"Esc [ cut short is dropped", {{10, "\x1b["}, {20, "x"}}, {door_key::of('x')}},
    };
    for (const esc_case& c : cases) {
        SCOPED_TRACE(c.name);
        caller_sends_pieces(c.pieces, read_keys(static_cast<int>(c.keys.size())));
        EXPECT_EQ(keys_read, c.keys);
    }

    // The Esc comes no sooner than the bound after it, and within a tick more.
    caller_sends_pieces({{10, "\x1b"}}, read_keys(1));
    const uint32_t bound_ticks = ms_in_ticks(key_settle_ms);
    ASSERT_EQ(ticks_read.size(), 1u);
    EXPECT_GE(ticks_read[0], 10 + bound_ticks);
    EXPECT_LE(ticks_read[0], 10 + bound_ticks + 1);
}

TEST(keys, raw_bytes_come_as_they_came_and_words_from_both_sides_in_order)
{
    caller_sends_pieces({{10, "\x1b[B"}, {11, "\x1b[9~q"}}, [] {
        door_start();
        for (int i = 0; i < 7; ++i)
            keys_read.push_back(door_get_key(true));
    });
    EXPECT_EQ(keys_read, (std::vector<uint16_t>{0x1b, '[', 'B', 0x1b, '[', '9', '~'}));

    keys_read.clear();
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, read_keys(5));
    scene.events = {caller_sends(10, "a"),
                    sysop_presses(11, door_key::f5),
                    caller_sends(12, "\x1b[D\x7f"),
                    sysop_presses(13, door_key::of('z'))};
    run_scenario(scene);
    EXPECT_EQ(keys_read,
              (std::vector<uint16_t>{door_key::of('a'), door_key::f5, door_key::left,
                                     door_key::backspace, door_key::of('z')}));
}

TEST(keys, an_arrow_never_answers_and_a_field_edits_anywhere)
{
    static char answer;
    caller_sends_pieces({{10, "\x1b[B"}, {30, "d"}}, [] { answer = door_get_answer("ABCD"); });
    EXPECT_EQ(answer, 'D');

    static char text[21];
    static door_edit_result::value ended;
    static uint8_t left_over;
    caller_sends_pieces({{10, "ab\x1b[D\x1b[Dz\r"}}, [] {
        text[0] = '\0';
        ended = door_edit_str(text, 20, 21, nullptr, 0);
        left_over = door_get_key(false);
    });
    EXPECT_EQ(ended, door_edit_result::done);
    EXPECT_STREQ(text, "zab");
    EXPECT_EQ(left_over, 0);

    static char line[31];
    const scenario_result r =
        caller_sends_pieces({{10, "ab\x1b[D\x1bOHc\x1b[3~\r"}}, [] { door_input_str(line, 30, 0x20, 0x7F); });
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(r.line_output, "abc\n\r");
}

TEST(keys, wait_key_gives_the_key_that_comes_first_or_0_when_the_time_is_up)
{
    struct wait_case {
        const char* name;
        std::vector<std::pair<uint32_t, std::string>> pieces;
        int32_t milliseconds;
        uint16_t key;
        uint32_t at_tick; // when it returned
    };
    const wait_case cases[] = {
        {"the time is up", {}, 5000, 0, ms_in_ticks(5000)},
        {"a key first", {{40, "k"}}, 5000, door_key::of('k'), 40},
        {"a key after the time", {{200, "k"}}, 5000, 0, ms_in_ticks(5000)},
        {"an arrow first", {{40, "\x1b[A"}}, 5000, door_key::up, 40},
        {"no time", {{40, "k"}}, 0, 0, 0},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.name);
        static int32_t ms;
        static uint16_t key;
        static uint32_t at;
        ms = c.milliseconds;
        auto pieces = c.pieces;
        pieces.emplace_back(400, "end");
        caller_sends_pieces(pieces, [] {
            door_start();
            key = door_wait_key(ms);
            at = sim().elapsed;
        });
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(at, c.at_tick);
    }
}

TEST(keys, door_now_counts_simulated_milliseconds)
{
    static int64_t before, after;
    caller_sends_pieces({{91, "k"}}, [] {
        door_start();
        before = door_now();
        door_read_key();
        after = door_now();
    });
    EXPECT_EQ(after - before, 4998); // 91 ticks
}

TEST(keys, a_scenario_runs_at_the_local_time_it_names)
{
    static door_date_time seen;
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        seen = door_local_time();
    });
    scene.local_date = {2026, 12, 31, 23, 59, 30};
    run_scenario(scene);
    EXPECT_EQ(seen.year, 2026);
    EXPECT_EQ(seen.month, 12);
    EXPECT_EQ(seen.day, 31);
    EXPECT_EQ(seen.hour, 23);
    EXPECT_EQ(seen.minute, 59);
    EXPECT_EQ(seen.second, 30);
}
