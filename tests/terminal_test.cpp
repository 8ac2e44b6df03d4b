// What the kit learns of the caller's terminal: its screen size, what a telnet client says it
// is, the sysop's character set, and the detection by cursor reports.
#include <functional>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/io/door_input.h"
#include "platform/sim/scenario.h"
#include "platform/wait.h"
#include "tests/board.h"
#include "tests/host_drop_files.h"
#include "tests/kit_fixture.h"

namespace {

struct terminal_seen {
    int width, length;
    uint8_t ansi, utf8;
    bool detected;
    std::string ring;
    uint32_t elapsed; // ticks from the run's start to the end of start-up and `then`
};
// start_and_look fills this inside the run and the tests check it afterwards. It is cleared before
// each run, so a run that ends early leaves zeros and not the last case's values.
terminal_seen seen;

// Start-up on `files`, with `setup` on the fresh machine, then `then` as the door's first act.
scenario_result start_and_look(
    std::map<std::string, std::string> files,
    std::function<void()> setup,
    std::function<bool()> then = [] { return false; },
    std::vector<door_sim::event> events = {})
{
    scenario scene = door_scenario(std::move(files), [then] {
        door_start();
        seen.detected = then();
        // Read before the wait below, so those 3 ticks do not count against the limits the tests
        // set.
        seen.elapsed = sim().elapsed;
        // What the caller typed meanwhile reaches the ring by the next polls, a lone Esc once
        // the key decoder has waited for the rest of a sequence.
        doorkit::wait_ticks(3);
        door_kernel();
        seen.width = door_session.screen_width;
        seen.length = door_session.screen_length;
        seen.ansi = door_session.ansi;
        seen.utf8 = door_session.utf8;
        seen.ring.clear();
        // Equal indexes mean an empty ring. The draining has to follow door_kernel(), whose poll
        // brings in what arrived during the wait.
        while (kit.input_read != kit.input_write)
            seen.ring += static_cast<char>(door_pop_key());
    });
    // The reset comes first, so that what setup puts into the session or the options is still
    // there for door_start(). Some cases pass no setup, and calling an empty std::function throws.
    scene.before = [setup] {
        door_kit_reset();
        if (setup)
            setup();
    };
    scene.events = std::move(events);
    seen = terminal_seen{};
    return run_scenario(scene);
}

std::string chain_txt_sized(const std::string& width, const std::string& length)
{
    std::vector<std::string> lines = chain_txt_lines();
    // Indexes 8 and 9 are the file's ninth and tenth lines, the width and then the length.
    lines[8] = width;
    lines[9] = length;
    return crlf(lines);
}

// This writes to the simulated machine, so it is called from a scenario's `before`, ahead of
// door_start(). 0 columns and rows stand for a client that tells no size; open means its answers
// are still to come.
void telnet_says(const char* type, uint16_t columns, uint16_t rows, bool open = false)
{
    sim().line_asks_terminal = true;
    fossil_terminal_info& t = sim().line_terminal;
    std::snprintf(t.type, sizeof t.type, "%s", type);
    t.columns = columns;
    t.rows = rows;
    t.answers_open = open;
}

} // namespace

TEST(terminal, the_screen_size_is_the_terminals_else_the_drop_files_else_80_by_24)
{
    // A source counts only where the better one tells nothing: telnet's 100 x 30 beats the file's
    // 80 x 25, telnet's zeros leave the file's 40 x 20, and zeros in the file leave 80 x 24. The
    // width stops at 127, so 132 and 300 both become 127.
    const struct {
        const char* name;
        std::string file, bytes;
        std::function<void()> setup;
        int width, length;
    } cases[] = {
        {"DORINFO1.DEF tells none", "DORINFO1.DEF", plain_dorinfo(), nullptr, 80, 24},
        {"CHAIN.TXT's", "CHAIN.TXT", chain_txt_sized("132", "50"), nullptr, 127, 50},
        {"CHAIN.TXT's zeros", "CHAIN.TXT", chain_txt_sized("0", "0"), nullptr, 80, 24},
        {"telnet's window",
         "CHAIN.TXT",
         chain_txt_sized("80", "25"),
         [] { telnet_says("", 100, 30); },
         100,
         30},
        {"a window wider than a byte holds",
         "DORINFO1.DEF",
         plain_dorinfo(),
         [] { telnet_says("", 300, 70); },
         127,
         70},
        {"a telnet client that tells no size",
         "CHAIN.TXT",
         chain_txt_sized("40", "20"),
         [] { telnet_says("xterm", 0, 0); },
         40,
         20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = start_and_look({{c.file, c.bytes}}, c.setup);
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.length, c.length);
    }
}

TEST(terminal, the_drop_file_is_written_back_with_its_own_size_unless_the_door_set_one)
{
    for (const bool door_sets : {false, true}) {
        SCOPED_TRACE(door_sets ? "the door set 60 x 20" : "the kit found 100 x 30");
        scenario scene = door_scenario({{"CHAIN.TXT", chain_txt_sized("80", "25")}}, [door_sets] {
            door_start();
            // Shows that telnet's size was in use; without this, finding 80 x 25 in the written
            // file would prove nothing.
            EXPECT_EQ(door_session.screen_width, 100);
            if (door_sets) {
                door_session.screen_width = 60;
                door_session.screen_length = 20;
            }
            door_shutdown(0, 0);
        });
        scene.before = [] {
            door_kit_reset();
            telnet_says("", 100, 30);
        };
        const scenario_result r = run_scenario(scene);
        const std::string written = r.files.at("CHAIN.TXT").data;
        // The CR LF on both sides makes the match two whole neighbouring lines, so the digits
        // inside a longer number cannot pass.
        EXPECT_NE(written.find(door_sets ? "\r\n60\r\n20\r\n" : "\r\n80\r\n25\r\n"),
                  std::string::npos)
            << written;
    }
}

TEST(terminal, a_telnet_clients_terminal_type_tells_ansi_and_its_character_set_where_clear)
{
    const struct {
        const char* type;
        // "SyncTERM" and "ANSI-BBS" turn a UTF-8 setting off, "xterm-utf8" turns it on, and a
        // plain xterm name leaves it alone: 0 stays 0 and 1 stays 1. An empty type tells nothing,
        // so the setting stands and ansi stays 0.
        uint8_t utf8_before; // as the sysop set it
        uint8_t ansi, utf8;
    } cases[] = {
        {"xterm-256color", 0, 1, 0},
        {"XTERM", 1, 1, 1},
        {"putty", 0, 1, 0},
        {"screen.xterm", 0, 1, 0},
        {"SyncTERM", 1, 1, 0},
        {"ANSI-BBS", 1, 1, 0},
        {"xterm-utf8", 0, 1, 1},
        {"dumb", 0, 0, 0},
        {"", 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        start_and_look({{"DORINFO1.DEF", plain_dorinfo()}}, [&c] {
            telnet_says(c.type, 0, 0);
            if (c.utf8_before)
                sim().environment["DOOR_CHARSET"] = "UTF-8";
        });
        EXPECT_EQ(seen.ansi, c.ansi);
        EXPECT_EQ(seen.utf8, c.utf8);
    }
}

TEST(terminal, a_telnet_client_that_never_answers_holds_start_up_a_quarter_second_at_most)
{
    const scenario_result r =
        start_and_look({{"DORINFO1.DEF", plain_dorinfo()}}, [] { telnet_says("", 0, 0, true); });
    EXPECT_EQ(r.exit_code, sim_returned);
    // At about 18 ticks a second, a quarter second is under 5 ticks. The count begins with the
    // run, so 6 leaves a little for the rest of start-up.
    EXPECT_LE(seen.elapsed, 6u);
    EXPECT_EQ(seen.width, 80);
}

TEST(terminal, the_sysops_character_set_and_the_doors_own)
{
    const struct {
        const char* name;
        std::function<void()> setup;
        uint8_t utf8;
    } cases[] = {
        {"nothing said", nullptr, 0},
        {"DOOR_CHARSET=utf-8", [] { sim().environment["DOOR_CHARSET"] = "utf-8"; }, 1},
        {"DOOR_CHARSET=utf8", [] { sim().environment["DOOR_CHARSET"] = "utf8"; }, 1},
        {"DOOR_CHARSET=cp437 over the door's",
         [] {
             // Both are set so that the precedence shows: if the door's own choice won, the result
             // would be 1.
             sim().environment["DOOR_CHARSET"] = "cp437";
             door_session.utf8 = 1;
         },
         0},
        {"DOOR_CHARSET=latin1 is no setting",
         [] { sim().environment["DOOR_CHARSET"] = "latin1"; },
         0},
        {"the door's before door_start", [] { door_session.utf8 = 1; }, 1},
        {"-u",
         [] {
             // The options are parsed from char pointers, to which string literals do not convert,
             // hence the arrays. The name fills argv[0].
             char name[] = "door", u[] = "-u";
             char* argv[] = {name, u};
             door_parse_options(2, argv);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_and_look({{"DORINFO1.DEF", plain_dorinfo()}}, c.setup);
        EXPECT_EQ(seen.utf8, c.utf8);
    }
}

TEST(terminal, the_door_reads_the_size_again_after_the_caller_resized_the_window)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}}, [] {
        door_start();
        EXPECT_EQ(door_session.screen_width, 100);
        // The change is made on the simulated line and not in door_session, so the new size can
        // only come from door_read_screen_size().
        sim().line_terminal.columns = 120;
        sim().line_terminal.rows = 40;
        door_read_screen_size();
        EXPECT_EQ(door_session.screen_width, 120);
        EXPECT_EQ(door_session.screen_length, 40);
    });
    scene.before = [] {
        door_kit_reset();
        telnet_says("", 100, 30);
    };
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}

TEST(terminal, the_detection_reads_the_terminals_reports_and_never_puts_them_in_the_ring)
{
    const struct {
        const char* name;
        // A report is ESC [ row ; column R. The first tells where the cursor was, and 30;100 gives
        // a screen of 100 x 30. The last follows a test text: column 2 means its bytes made one
        // character, column 3 that they took a cell each.
        std::vector<door_sim::event> answers;
        bool detected;
        int width, length;
        uint8_t ansi, utf8;
        // What is left once the reports are taken out. In the split case x, y and z lie around
        // reports cut after a digit, after the bracket and after the Esc, and still come out in
        // order. Of two Escs in a row, the first is a key and the second begins the report.
        std::string ring;
    } cases[] = {
        {"a UTF-8 terminal",
         {caller_sends(1, "\x1b[3;7R"), caller_sends(2, "\x1b[30;100R\x1b[3;2R")},
         true,
         100,
         30,
         1,
         1,
         ""},
        {"a terminal that shows each byte",
         {caller_sends(1, "\x1b[3;7R"), caller_sends(2, "\x1b[25;80R\x1b[3;3R")},
         true,
         80,
         25,
         1,
         0,
         ""},
        {"reports split and typing between them",
         {caller_sends(1, "x\x1b[3"),
          caller_sends(2, ";7Ry\x1b["),
          caller_sends(3, "40;132R\x1b"),
          caller_sends(4, "[3;2Rz")},
         true,
         127,
         40,
         1,
         1,
         "xyz"},
        {"an Esc typed is the caller's",
         {caller_sends(1, "\x1b\x1b[3;7R")},
         true,
         80,
         24,
         1,
         0,
         "\x1b"},
        {"a terminal that answers nothing", {}, false, 80, 24, 0, 0, ""},
        {"an answer after the bound", {caller_sends(30, "\x1b[3;7R")}, false, 80, 24, 0, 0, ""},
        {"only the first answer", {caller_sends(1, "\x1b[3;7R")}, true, 80, 24, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = start_and_look(
            {{"DORINFO1.DEF", plain_dorinfo()}},
            nullptr,
            [] { return door_detect_terminal(); },
            c.answers);
        EXPECT_EQ(r.exit_code, sim_returned);
        EXPECT_EQ(seen.detected, c.detected);
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.length, c.length);
        EXPECT_EQ(seen.ansi, c.ansi);
        EXPECT_EQ(seen.utf8, c.utf8);
        EXPECT_EQ(seen.ring, c.ring);
        // The cursor query is the first thing sent, ahead of any text or colour.
        EXPECT_EQ(r.line_output.substr(0, 4), "\x1b[6n");
        // The test for empty comes first because answers[0] would not exist. Once a report has
        // come in time, about another second is allowed after the last one: a lone answer at tick
        // 1 gives a limit of 19, a last one at tick 4 gives 22.
        if (!c.answers.empty() && c.answers[0].tick < 18) {
            EXPECT_LE(seen.elapsed, c.answers.back().tick + 18);
        } else {
            EXPECT_LE(seen.elapsed, 19u); // given up after about a second
        }
    }
}

TEST(terminal, the_sysop_has_the_detection_made_at_start_up_before_the_first_colour)
{
    for (const bool by_option : {false, true}) {
        SCOPED_TRACE(by_option ? "-a" : "DOOR_DETECT=1");
        // The door's own act does nothing here, so ansi and utf8 can only come from a detection
        // made inside door_start().
        const scenario_result r = start_and_look(
            {{"DORINFO1.DEF", plain_dorinfo()}},
            [by_option] {
                if (by_option) {
                    char name[] = "door", a[] = "-a";
                    char* argv[] = {name, a};
                    door_parse_options(2, argv);
                } else {
                    sim().environment["DOOR_DETECT"] = "1";
                }
            },
            [] { return false; },
            {caller_sends(1, "\x1b[1;1R"), caller_sends(2, "\x1b[24;80R\x1b[1;2R")});
        EXPECT_EQ(seen.ansi, 1);
        EXPECT_EQ(seen.utf8, 1);
        // The plain caller from DORINFO1.DEF answered: the start's colour went as ANSI.
        EXPECT_NE(r.line_output.find("\x1b[1;1H  \x1b[1;1H\x1b[0;0;37;40m"), std::string::npos)
            << testing::PrintToString(r.line_output);
    }
}

TEST(terminal, a_sysops_key_during_the_detection_waits_for_the_poll_after_it)
{
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "a terminal that answers" : "one that does not");
        // The key comes at tick 1, ahead of both reports, so it is already pending while the
        // detection waits for the caller's line.
        std::vector<door_sim::event> events = {sysop_presses(1, door_key::of('a'))};
        if (answers) {
            events.push_back(caller_sends(3, "\x1b[3;7R"));
            events.push_back(caller_sends(5, "\x1b[30;100R\x1b[3;2R"));
        }
        const scenario_result r = start_and_look(
            {{"DORINFO1.DEF", plain_dorinfo()}},
            nullptr,
            [] { return door_detect_terminal(); },
            events);
        EXPECT_EQ(r.exit_code, sim_returned); // neither spinning nor hung
        EXPECT_EQ(seen.detected, answers);
        EXPECT_EQ(seen.width, answers ? 100 : 80);
        EXPECT_EQ(seen.ring, "a");
        // The last report comes at tick 5, so a limit of 6 shows that the detection ends with it
        // and does not wait out its time; without answers the full 19 apply.
        EXPECT_LE(seen.elapsed, answers ? 6u : 19u);
    }
}
