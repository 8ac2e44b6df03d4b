// Sysop chat: entering and leaving, the echo and word wrap, limits during chat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_chat.h"
#include "kit/supervisor/door_kernel.h"
#include "kit/supervisor/door_status.h"
#include "platform/screen/screen.h"
#include "tests/board.h"

using namespace doorkit;

namespace {

// Plays sysop chat from end to end on the simulated board: a scenario holds the files, a door body
// and events by tick, run_scenario runs it, and the tests then read the bytes sent, the local
// screen and the state left in kit and door_session. chat_scenario builds the usual run, and
// inside_chat cuts its output down to what went out between the opening and closing texts. Chat
// runs inside the door_get_key or door_kernel call that meets Alt-C, so the body stands still
// there until the sysop ends the chat. Tests of clocks, alerts and line reads bring their own body
// to look at exact ticks.
constexpr uint32_t chat_starts = 5, chat_ends = 500;

const std::string chat_begin = "\n\rSysop breaking in for chat...\n\r\n\r";
const std::string chat_end = "\n\rChat mode ended...\n\r\n\r";
const std::string sleeping = "User sleeping at keyboard, inactivity timeout...\n\r\n\r";
const std::string idle_warning = "Inactivity timeout in 5 seconds...\n\r\n\r";

std::string repeat(int n, char c) { return std::string(static_cast<size_t>(n), c); }
// Goes back n columns and then writes n blanks, which leaves the cursor where the word ended. The
// echo of a single backspace, "\b \b", ends one column further left instead.
std::string wipe(int n) { return repeat(n, '\b') + repeat(n, ' '); }

// What the caller types from `tick` on, in pieces the input ring can hold.
std::vector<sim_event> caller_types(uint32_t tick, const std::string& text)
{
    std::vector<sim_event> events;
    // A text of 78 bytes goes as 40 at the first tick and 38 ten ticks later. The longest text
    // typed here is through long before chat_ends, so the closing Alt-C does not cut it short.
    for (size_t at = 0; at < text.size(); at += 40, tick += 10)
        events.push_back(caller_sends(tick, text.substr(at, 40)));
    return events;
}

// Alt-C at tick 5, then `during`, then `end` (by default Alt-C at tick 500); 100 ticks later
// the sysop types a z, which the door waits for before it returns.
scenario chat_scenario(const std::string& dorinfo,
                       std::vector<sim_event> during,
                       sim_event end = sysop_presses(chat_ends, door_key::alt_c))
{
    scenario scene = door_scenario({{"DORINFO1.DEF", dorinfo}}, [] {
        door_start();
        // A key typed before the chat, such as the k of the first colour case, is read and dropped
        // here; only the z lets the body return.
        while (door_get_key(true) != 'z') {
        }
    });
    scene.events = {sysop_presses(chat_starts, door_key::alt_c)};
    for (const sim_event& e : during)
        scene.events.push_back(e);
    scene.events.push_back(end);
    // Timed from the end event because some tests move it: an Alt-C at tick 20 puts the z at 120.
    // A z sent while the chat was still open would be echoed as text and the loop would go on
    // waiting.
    scene.events.push_back(sysop_presses(end.tick + 100, door_key::of('z')));
    return scene;
}

// The bytes sent between the chat's opening and closing texts.
std::string inside_chat(const std::string& line)
{
    const size_t begin = line.find(chat_begin);
    const size_t end = line.find(chat_end, begin == std::string::npos ? 0 : begin);
    // A run without a chat must not look like a chat in which nothing was sent, since several
    // cases expect an empty string.
    if (begin == std::string::npos || end == std::string::npos)
        return "<no chat>";
    return line.substr(begin + chat_begin.size(), end - begin - chat_begin.size());
}

} // namespace

TEST(chat, words_wrap_at_the_76th_character)
{
    struct wrap_case {
        const char* name;
        std::string typed;
        std::string echoed;
        // Both are read from kit after the chat has closed, so leaving must not clear them. They
        // part at a wrap: a moved word of 5 leaves the column at 5 but the word length at 0,
        // because the letters sent again do not count towards the next word.
        int column, word_length;
    };
    // The longest word that moves has 69 letters. After seven characters, 69 letters reach column
    // 76 and the word is wiped and sent again on the new line; after six, 70 letters reach the
    // same column, but they stay where they are and only the line ends.
    const std::string word69 = repeat(69, 'b');
    const std::string word70 = repeat(70, 'b');
    const wrap_case cases[] = {
        {"a word of 5 moves",
         repeat(70, 'a') + " wxyzq",
         repeat(70, 'a') + " wxyzq" + wipe(5) + "\n\rwxyzq",
         5,
         0},
        {"a word of 1 moves",
         repeat(74, 'a') + " q",
         repeat(74, 'a') + " q" + wipe(1) + "\n\rq",
         1,
         0},
        {"a word of 69 moves",
         "aaaaaa " + word69,
         "aaaaaa " + word69 + wipe(69) + "\n\r" + word69,
         69,
         0},
        {"a word of 70 breaks the line", "aaaaa " + word70, "aaaaa " + word70 + "\n\r", 0, 0},
        {"a word of 76 breaks the line", repeat(76, 'b'), repeat(76, 'b') + "\n\r", 0, 0},
        {"a blank as the 76th", repeat(75, 'a') + " ", repeat(75, 'a') + " \n\r", 0, 0},
        {"the new line goes on after the moved word",
         repeat(74, 'a') + " qrs",
         repeat(74, 'a') + " q" + wipe(1) + "\n\rqrs",
         3,
         2},
        {"a word keeps no more than 70", repeat(72, 'b'), repeat(72, 'b'), 72, 70},
        {"backspace at the start of a line", "\b", "\b \b", 0, 0},
        {"backspace in a word", "ab\b", "ab\b \b", 1, 1},
        {"a backspace gives the line a column back",
         repeat(70, 'a') + " xy\byzwv",
         repeat(70, 'a') + " xy\b \byzwv" + wipe(5) + "\n\rxyzwv",
         5,
         0},
        {"carriage return", "ab\rc", "ab\n\rc", 1, 1},
        {"control characters and high bytes are ignored", "\x1b\x01\n\x80\xff", "", 0, 0},
        {"DEL is backspace", "ab\x7f", "ab\b \b", 1, 1},
        {"DEL at the start of a line", "\x7f", "\b \b", 0, 0},
        {"DEL gives the line a column back",
         repeat(70, 'a') + " xy\x7fyzwv",
         repeat(70, 'a') + " xy\b \byzwv" + wipe(5) + "\n\rxyzwv",
         5,
         0},
    };
    for (const wrap_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r =
            run_scenario(chat_scenario(plain_dorinfo(), caller_types(10, c.typed)));
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(inside_chat(r.line_output), c.echoed);
        EXPECT_EQ(kit.chat_column, c.column);
        EXPECT_EQ(kit.chat_word_length, c.word_length);
        // The word buffer stays terminated at its length, also after a backspace and at its limit:
        // 72 letters typed leave the column at 72 and 70 letters in the buffer.
        EXPECT_EQ(std::string(kit.chat_word).size(), static_cast<size_t>(c.word_length));
    }
}

TEST(chat, the_moved_word_starts_the_next_row_on_the_local_screen)
{
    const scenario_result r =
        run_scenario(chat_scenario(plain_dorinfo(), caller_types(10, repeat(70, 'a') + " wxyzq!")));
    // The chat opens on row 4, after the opening text's blank lines.
    char row[81];
    // The a's and the blank fill 71 columns and wxyzq brings the line to 76. Blanks from column 71
    // to the edge show that the word was rubbed out here and not just repeated below.
    screen_row_text(r.screen, 4, 1, 80, row);
    EXPECT_EQ(std::string(row), repeat(70, 'a') + repeat(10, ' '));
    screen_row_text(r.screen, 5, 1, 6, row);
    EXPECT_EQ(std::string(row), "wxyzq!");
}

TEST(chat, enter_from_either_side_ends_the_line)
{
    // Both sides share one line. Each Enter goes out as line feed and carriage return, whoever
    // pressed it, and the next letter starts the new line whichever side it comes from.
    std::vector<sim_event> during = caller_types(10, "ab");
    during.push_back(sysop_presses(20, door_key::enter));
    during.push_back(sysop_presses(30, door_key::of('c')));
    during.push_back(caller_sends(40, "\r"));
    during.push_back(caller_sends(50, "d"));
    const scenario_result r = run_scenario(chat_scenario(plain_dorinfo(), during));
    EXPECT_EQ(inside_chat(r.line_output), "ab\n\rc\n\rd");
}

TEST(chat, cursor_keys_from_either_side_type_nothing)
{
    // The caller's keys arrive as escape sequences of several bytes, which have to be taken whole:
    // passing on only the ESC's absence would leave "[D" or "OA" among the letters. The forms with
    // parameters, such as ESC[1;5C, must vanish in the same way.
    std::vector<sim_event> during = caller_types(10, "a\x1b[Db\x1bOA");
    during.push_back(sysop_presses(20, door_key::left));
    during.push_back(caller_sends(30, "\x1b[1;5C\x1b[6~c"));
    const scenario_result r = run_scenario(chat_scenario(plain_dorinfo(), during));
    EXPECT_EQ(inside_chat(r.line_output), "abc");
}

TEST(chat, the_sysops_backspace_key_rubs_out_as_the_callers_does)
{
    // The console's decoder gives Backspace, and the DEL a terminal sends for it, as 0E08h;
    // a BIOS gives Ctrl-Backspace as 0E7Fh.
    for (const uint16_t backspace : {uint16_t{0x0E08}, uint16_t{0x0E7F}}) {
        SCOPED_TRACE(backspace);
        std::vector<sim_event> during = caller_types(10, "abc");
        during.push_back(sysop_presses(20, backspace));
        during.push_back(sysop_presses(30, 0x2064)); // d
        const scenario_result r = run_scenario(chat_scenario(plain_dorinfo(), during));
        EXPECT_EQ(inside_chat(r.line_output), "abc\b \bd");
        // The rubbed-out c has to leave the word buffer as well as the screen, or a later wrap
        // would send it again. Three letters less one plus the d give column 3.
        EXPECT_EQ(std::string(kit.chat_word), "abd");
        EXPECT_EQ(kit.chat_column, 3);
    }
}

TEST(chat, the_colour_follows_whoever_typed_last)
{
    // From start-up's colour 7 the sysop's 0x0C is ESC[1;31m; between 0x0C and the caller's
    // 0x0F only the foreground changes.
    const std::string sysop = "\x1b[31m", caller = "\x1b[37m";
    struct colour_case {
        const char* name;
        // before_chat decides which colour is in force when the chat opens, since its keys come at
        // ticks 2 and 3 and the chat starts at 5.
        std::vector<sim_event> before_chat, during;
        std::string inside;
    };
    // The closing text goes out in the sysop's colour, so a case that ends on the caller's colour
    // has one more switch before it. With nothing typed in the chat after the caller's k, the
    // inside is therefore ESC[37m followed by ESC[31m.
    const colour_case cases[] = {
        {"the caller typed last: the first pass switches",
         {caller_sends(2, "k")},
         {},
         caller + sysop},
        {"the sysop typed last: no change", {sysop_presses(2, door_key::of('a'))}, {}, ""},
        {"both sides type",
         {sysop_presses(2, door_key::of('a'))},
         {caller_sends(10, "h"), sysop_presses(20, door_key::of('i')), caller_sends(30, "j")},
         caller + "h" + sysop + "i" + caller + "j" + sysop},
        {"the caller's keyboard is off: the colour changes, nothing is shown",
         {sysop_presses(2, door_key::of('a')), sysop_presses(3, door_key::alt_k)},
         {caller_sends(10, "x")},
         caller + sysop},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = chat_scenario(crlf(dorinfo_lines()), c.during);
        // These go to the end of the list although their ticks are the earliest; an event's place
        // in the list does not decide when it happens.
        for (const sim_event& e : c.before_chat)
            scene.events.push_back(e);
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(inside_chat(r.line_output), c.inside);
        // The opening text is in the sysop's colour even when the caller typed last. Its switch
        // comes before the text and so lies outside what inside_chat returns.
        EXPECT_NE(r.line_output.find("\x1b[1;31m" + chat_begin), std::string::npos);
    }
}

TEST(chat, each_side_shows_in_its_colour_on_the_local_screen)
{
    const scenario_result r = run_scenario(chat_scenario(
        crlf(dorinfo_lines()),
        {caller_sends(10, "h"), sysop_presses(20, door_key::of('i')), caller_sends(30, "j")}));
    // Index 3 is the fourth row, where the chat's first line stands, as cells counts from 0 and
    // screen_row_text from 1.
    const screen_cell* row = r.screen.cells[3];
    EXPECT_EQ(std::string({static_cast<char>(row[0].character),
                           static_cast<char>(row[1].character),
                           static_cast<char>(row[2].character)}),
              "hij");
    EXPECT_EQ(row[0].attribute, door_colour::white);
    EXPECT_EQ(row[1].attribute, door_colour::light_red);
    EXPECT_EQ(row[2].attribute, door_colour::white);
}

TEST(chat, only_the_sysop_ends_the_chat)
{
    struct end_case {
        const char* name;
        std::vector<sim_event> during;
        sim_event end;
        long ended; // tick of the closing text
    };
    const end_case cases[] = {
        {"Alt-C", {}, sysop_presses(20, door_key::alt_c), 20},
        {"Esc from the sysop", {}, sysop_presses(20, door_key::escape), 20},
        {"Esc from the caller",
         {caller_sends(20, "\x1b")},
         sysop_presses(chat_ends, door_key::alt_c),
         chat_ends},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = run_scenario(chat_scenario(plain_dorinfo(), c.during, c.end));
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(sent_at(chat_end), c.ended);
        // This holds for two reasons: the caller's Esc is not echoed, and a run with plain_dorinfo
        // sends no colour sequences.
        EXPECT_EQ(r.line_output.find('\x1b'), std::string::npos);
        EXPECT_EQ(kit.chat_active, 0);
    }
}

TEST(chat, no_minute_is_charged_and_counting_resumes_from_the_last_pass)
{
    std::vector<sim_event> during;
    // A letter every 1000 ticks keeps the caller well inside the 3601 ticks after which inactivity
    // ends the session, so the chat can last for many minutes.
    for (uint32_t tick = 1000; tick <= 20000; tick += 1000)
        during.push_back(caller_sends(tick, "x"));
    scenario scene =
        chat_scenario(plain_dorinfo(60), during, sysop_presses(20300, door_key::alt_c));
    // Replaces the usual body because the minute has to be checked on both sides of its edge while
    // the door is still running.
    scene.body = [] {
        door_start();
        while (door_get_key(true) != 'z') {
        }
        EXPECT_EQ(door_session.time_left, 60);
        EXPECT_EQ(door_session.status_minutes, 60);
        // The last pass of the chat renewed the minute mark at tick 20300.
        sim_advance(20300 + 1092 - sim().elapsed);
        door_kernel();
        EXPECT_EQ(door_session.time_left, 60);
        sim_advance(1);
        door_kernel();
        EXPECT_EQ(door_session.time_left, 59);
    };
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_EQ(inside_chat(r.line_output), repeat(20, 'x'));
    EXPECT_EQ(times_sent("Warning"), 0);
}

TEST(chat, inactivity_ends_the_session_from_inside_chat_without_spinning)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo(60)}}, [] {
        door_start();
        door_get_key(true);
    });
    scene.events = {sysop_presses(chat_starts, door_key::alt_c)};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(times_sent(idle_warning), 1);
    // Inactivity is counted from the Alt-C at tick 5, which puts the text at tick 3606. That is
    // more than three minutes, yet time_left below is still 60.
    EXPECT_EQ(sent_at(sleeping), chat_starts + 3601);
    EXPECT_EQ(door_session.time_left, 60);
    // The session ends from within the chat, without passing through its normal way out.
    EXPECT_EQ(times_sent(chat_end), 0);
    // One wait per deadline (status refreshes, the warning, the timeout), not one per pass.
    EXPECT_LT(sim().waits, 60u);
}

TEST(chat, the_want_chat_alert_goes_at_the_next_refresh)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        // Set before the first poll so that the full draw already shows the alert, which the chat
        // then has to take away.
        door_session.wants_chat = 1;
        door_kernel(); // the first poll's full draw, with the alert
        sim_advance(chat_starts);
        door_kernel(); // the chat runs until the second Alt-C
        EXPECT_EQ(door_session.wants_chat, 0);
        // A single door_kernel call carried the clock from 5 to 50. The flag is down by now, but
        // the row still shows the alert, because leaving the chat does not redraw it.
        EXPECT_EQ(sim().elapsed, 50u);
        char alert[12];
        screen_row_text(console_screen(), 25, 57, 11, alert);
        EXPECT_STREQ(alert, "[Want-Chat]");
        sim_advance(101 - sim().elapsed);
        door_kernel();
        screen_row_text(console_screen(), 25, 57, 11, alert);
        EXPECT_STREQ(alert, "           ");
    });
    // The status line is switched on after the reset and before the door starts, so that it is
    // there for the first draw.
    scene.before = [] {
        door_kit_reset();
        door_session.status_line = 1;
    };
    scene.events = {sysop_presses(chat_starts, door_key::alt_c),
                    sysop_presses(50, door_key::alt_c)};
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}

TEST(chat, a_caller_byte_that_came_with_the_chat_key_is_chats_and_no_read_follows_it)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        sim_advance(chat_starts);
        door_kernel(); // the poll that sees both; the chat runs until the second Alt-C
        // The poll goes on after the chat: what it knew of the line before is out of date.
        for (const sim_line_call& call : sim().line_calls) {
            if (call.op == sim_line_op::receive) {
                EXPECT_TRUE(call.answered) << "a read with nothing waiting";
            }
        }
        // The a was taken by the chat, so nothing may be left in the input ring for the door to
        // read a second time.
        EXPECT_EQ(kit.input_write, kit.input_read);
    });
    scene.events = {caller_sends(chat_starts, "a"),
                    sysop_presses(chat_starts, door_key::alt_c),
                    sysop_presses(50, door_key::alt_c)};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_EQ(inside_chat(r.line_output), "a");
}
