// The sysop log: what a session, a failed line and a failed write-back leave in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/vok_door.h"
#include "doorkit/door.h"
#include "kit/session/door_log.h"
#include "kit/session/door_session.h"
#include "tests/board.h"
#include "tests/host_drop_files.h"

using namespace doorkit;
using namespace vok;

namespace {

// Runs door sessions on a simulated machine and compares what they leave in the sysop's log. board
// supplies the files, and door_with_log joins them to door_main and a hook that names the log and
// describes the serial line. A test then adds timed events or faults, runs the scenario and splits
// the log with log_lines. A session leaves a start line, possibly one for a search or failure, and
// an end line with exit code, reason and the fate of the drop file; a failure before the session
// starts leaves one line alone. The simulated time is fixed, so whole lines can be compared behind
// this prefix.
const std::string stamp = "1994-03-07 21:05:09 node 1: ";

// CHAIN.TXT for John Smith on COM2 at 2400, 45 minutes left, whose password is SECRET.
std::string chain_txt() { return crlf(chain_txt_lines()); }

// Two of the three downloads have CHESS in the file name, CHESS.ZIP and CHESSNET.ZIP, so a search
// for it shows 2 matches. UPLOAD.LOG is named in the configuration but not supplied; the tests
// here search the downloads only.
std::map<std::string, std::string> board(const std::string& drop_name, const std::string& drop)
{
    return {{drop_name, drop},
            {"vok_door.cfg", crlf({"DOWNLOAD.LOG", "UPLOAD.LOG"})},
            {"ignore.cfg", ""},
            {"DOWNLOAD.LOG",
             crlf({"03/04/1992 D:\\UPLOADS\\GAMES\\CHESS.ZIP - SOME CALLER",
                   "03/05/1992 D:\\FILES\\UTILS\\PKZIP.EXE - JOHN SMITH",
                   "03/06/1992 D:\\FILES\\GAMES\\CHESSNET.ZIP - JEAN-LUC PICARD"})}};
}

// The door on a fresh machine whose sysop named a log (unless `log` is empty) and whose
// driver tells what the line is.
scenario door_with_log(std::map<std::string, std::string> files,
                       const std::string& log = "NODES.LOG",
                       const std::string& line = "COM2 is /dev/ttyS1 (no DOOR_COM2 set)")
{
    scenario scene = door_scenario(std::move(files), door_main);
    // Captures copies because it runs later, when the parameters are gone. The match and page
    // counters are globals that outlive a run, so without the zeroes one case could pass its
    // counts on to the next.
    scene.before = [log, line] {
        door_kit_reset();
        total_matches = 0;
        page_lines = 0;
        pages_shown = 0;
        // With an empty name the variable is left unset, not set to an empty value.
        if (!log.empty())
            sim().environment["DOOR_LOG"] = log;
        sim().line_description = line;
    };
    return scene;
}

// An absent file gives no lines, just like an empty one. Lines are cut at the line feed alone, so
// a carriage return would stay in the text and fail a comparison. A last piece without a line feed
// is kept and marked, so a half-written record cannot pass as a whole one.
std::vector<std::string> log_lines(const scenario_result& r, const std::string& name = "NODES.LOG")
{
    std::vector<std::string> lines;
    auto found = r.files.find(name);
    if (found == r.files.end())
        return lines;
    const std::string& data = found->second.data;
    for (size_t at = 0; at < data.size();) {
        const size_t end = data.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(data.substr(at) + "<no line end>");
            break;
        }
        lines.push_back(data.substr(at, end - at));
        // Steps over the line feed. When that was the last byte, the loop ends here without adding
        // an empty line.
        at = end + 1;
    }
    return lines;
}

} // namespace

// Comparing the whole vector fixes the order of the lines as well as their text. D picks the
// download log, and the typed chess is logged in capitals. An empty sysop_text means that an
// ordinary session prints nothing for the sysop.
TEST(sysop_log, a_whole_session_is_three_lines_and_never_the_password)
{
    scenario scene = door_with_log(board("CHAIN.TXT", chain_txt()));
    for (const auto& [tick, text] :
         std::vector<std::pair<uint32_t, std::string>>{{18, "D"}, {36, "chess\r"}, {54, " "}})
        scene.events.push_back(caller_sends(tick, text));
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 0);
    const std::vector<std::string> expected = {
        stamp + "session start: caller John Smith, drop file .\\CHAIN.TXT (CHAIN.TXT), COM2 is "
                "/dev/ttyS1 "
                "(no DOOR_COM2 set), 2400 bps, 45 minutes left, terminal 80 x 24, ANSI, code page "
                "437",
        stamp + "search: the download log DOWNLOAD.LOG, text \"CHESS\", matches shown 2, pages 1",
        stamp + "session end: exit code 0 (the door ended), CHAIN.TXT written back",
    };
    EXPECT_EQ(log_lines(r), expected);
    EXPECT_EQ(r.files.at("NODES.LOG").data.find("SECRET"), std::string::npos);
    EXPECT_EQ(r.sysop_text, "");
}

// The source of the node depends on the format: the fourth line in DOOR.SYS, the contents of
// DOOR32.SYS, the digit in the name DORINFO4.DEF. With -n 7 the option beats the 3 in DOOR.SYS.
TEST(sysop_log, the_node_is_the_drop_files_own_where_it_names_one)
{
    std::vector<std::string> door_sys = enigma_door_sys();
    door_sys[3] = "3";
    std::vector<std::string> door32_sys = enigma_door32_sys();
    door32_sys[0] = "0"; // local: the simulated machine has no socket to pass
    const struct {
        const char* file;
        std::string bytes;
        std::vector<std::string> arguments;
        int node;
    } cases[] = {
        {"DOOR.SYS", crlf(door_sys), {}, 3},
        {"DOOR32.SYS", crlf(door32_sys), {}, 2},
        {"DORINFO1.DEF", crlf(dorinfo_lines()), {}, 1},
        {"DORINFO4.DEF", crlf(dorinfo_lines()), {}, 4}, // the only DORINFO there
        {"DOOR.SYS", crlf(door_sys), {"-n", "7"}, 7},   // the sysop's word wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + testing::PrintToString(c.arguments));
        scenario scene = door_with_log(board(c.file, c.bytes));
        const std::vector<std::string> arguments = c.arguments;
        // Replaces door_main, so no question is asked and only the start and end lines are logged.
        scene.body = [arguments] {
            std::vector<char*> argv = {const_cast<char*>("vok_door")};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            // The closing null pointer is not part of the count: for -n 7 the vector has four
            // entries and the count passed is 3. The other pointers reach into the captured
            // strings, which live as long as the body.
            argv.push_back(nullptr);
            // Comes before door_start so that the sysop's node already applies when the start line
            // is written.
            door_parse_options(static_cast<int>(argv.size() - 1), argv.data());
            door_start();
            door_shutdown(door_exit::normal, 0);
        };
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(door_session.node, c.node);
        const std::vector<std::string> lines = log_lines(r);
        // Stops the test on a wrong count, because the lines are indexed below.
        ASSERT_EQ(lines.size(), 2u);
        const std::string node = " node " + std::to_string(c.node) + ": session ";
        // Date and time take indexes 0 to 18, so the node text must begin at 19.
        EXPECT_EQ(lines[0].find(node), 19u) << lines[0];
        EXPECT_EQ(lines[1].find(node), 19u) << lines[1];
    }
}

// The events come at tick 100 with no search begun, so the end line is the second of two. Causes
// share exit codes: 1 stands for a lost carrier and for the hang-up signal, 2 for the sysop's
// hang-up and for the lock-out. Only the words in the log tell these apart.
TEST(sysop_log, every_end_of_the_kit_says_why)
{
    const struct {
        const char* name;
        sim_event event;
        int exit_code;
        const char* end;
    } cases[] = {
        {"carrier lost", carrier_drops(100), 1, "exit code 1 (carrier lost)"},
        {"hang-up signal",
         end_signalled(100),
         1,
         "exit code 1 (the system asked the door to end (hang-up signal))"},
        {"sysop hang-up",
         sysop_presses(100, door_key::alt_h),
         2,
         "exit code 2 (the sysop hung up)"},
        {"lock-out",
         sysop_presses(100, door_key::alt_l),
         2,
         "exit code 2 (the sysop locked the caller out)"},
        {"drop to BBS",
         sysop_presses(100, door_key::alt_d),
         5,
         "exit code 5 (the sysop dropped the caller to the BBS)"},
        {"inactivity", caller_sends(100, ""), 4, "exit code 4 (inactivity)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = door_with_log(board("CHAIN.TXT", chain_txt()));
        scene.events.push_back(c.event);
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        const std::vector<std::string> lines = log_lines(r);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], stamp + "session end: " + c.end + ", CHAIN.TXT written back");
    }
}

TEST(sysop_log, time_used_up_is_a_reason_of_its_own)
{
    // Three minutes left: the charge ends the session at the first question.
    std::string short_time = chain_txt();
    // The drop file counts in seconds: 2700 is 45 minutes, so 60 leaves one minute. The new text
    // is as long as the old, and replace would throw if the old one were not found.
    short_time.replace(short_time.find("2700.00"), 7, "0060.00");
    scenario scene = door_with_log(board("CHAIN.TXT", short_time));
    scene.events.push_back(caller_sends(18, "D"));
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 3);
    ASSERT_EQ(log_lines(r).size(), 2u);
    EXPECT_EQ(log_lines(r)[1],
              stamp + "session end: exit code 3 (time used up), CHAIN.TXT written back");
}

// The log joins message and cause in one line, while the sysop's text sets them apart. No start or
// end line appears because the session never began, and the exit code is still 0.
TEST(sysop_log, a_line_that_cannot_be_opened_says_which_device_and_why)
{
    scenario scene = door_with_log(board("CHAIN.TXT", chain_txt()),
                                   "NODES.LOG",
                                   "COM2 is /dev/ttyS99: No such file or directory");
    scene.driver_present = false;
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sysop_text,
              "Critical Error [DoorKit]: Fossil driver not installed.\n\n"
              "DoorKit: COM2 is /dev/ttyS99: No such file or directory.\n");
    const std::vector<std::string> expected = {
        stamp + "Critical Error [DoorKit]: Fossil driver not installed. COM2 is /dev/ttyS99: No "
                "such file or directory."};
    EXPECT_EQ(log_lines(r), expected);
    EXPECT_EQ(r.files.at("CHAIN.TXT").data, chain_txt()); // nothing written back
}

// These files do not come from board because each set lacks something a session needs: the first
// has no drop file, the second a CHAIN.TXT of only two lines. The single expected line means that
// the log already works, under node 1, before a drop file has been read.
TEST(sysop_log, start_up_failures_log_their_cause_and_show_only_the_message)
{
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        const char* logged;
    } cases[] = {
        {"no drop file",
         {{"vok_door.cfg", crlf({"D.LOG", "U.LOG"})}},
         "Critical Error [DoorKit]: Door caller information file missing. no caller information "
         "file (DORINFO1.DEF or a lone DORINFO*.DEF, chain.txt, sfdoors.dat, door.sys, "
         "callinfo.bbs, door32.sys, in any case) is in .\\ (C:\\DOOR)."},
        {"a short CHAIN.TXT",
         {{"vok_door.cfg", crlf({"D.LOG", "U.LOG"})}, {"CHAIN.TXT", crlf({"17", "JOHNNY"})}},
         "Critical Error [DoorKit]: Invalid door caller information file .\\CHAIN.TXT ends before "
         "a line its format needs."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = run_scenario(door_with_log(c.files));
        EXPECT_EQ(r.exit_code, 0);
        // The first 20 characters are the date, the time and the blank after them.
        const std::vector<std::string> expected = {stamp.substr(0, 20) + "node 1: " + c.logged};
        EXPECT_EQ(log_lines(r), expected);
    }
}

// A failed write-back does not change the exit code. The sysop's text names only the file; the
// cause goes into the end line of the log.
TEST(sysop_log, a_write_back_that_fails_says_which_file_and_why)
{
    scenario scene = door_with_log(board("CHAIN.TXT", chain_txt()));
    // The earlier hook is copied into the new one before the assignment replaces it; otherwise the
    // log name and the resets would be lost. It runs first, and the fault is added to the machine
    // it has set up.
    scene.before = [before = scene.before] {
        before();
        sim().faults.disk_space = 0;
    };
    scene.events.push_back(caller_sends(18, "x"));
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sysop_text, "DoorKit: CHAIN.TXT could not be written back.\n");
    const std::vector<std::string> lines = log_lines(r);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              stamp + "session end: exit code 0 (the door ended), CHAIN.TXT not written back: "
                      "No space left on device");
}

TEST(sysop_log, the_doors_own_failures_name_the_file_and_the_error)
{
    std::map<std::string, std::string> files = board("DORINFO1.DEF", crlf(dorinfo_lines()));
    files.erase("DOWNLOAD.LOG");
    scenario scene = door_with_log(files);
    scene.events.push_back(caller_sends(18, "D"));
    scene.events.push_back(caller_sends(36, "chess\r"));
    const scenario_result r = run_scenario(scene);
    const std::vector<std::string> lines = log_lines(r);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              stamp +
                  "session start: caller John Smith, drop file .\\DORINFO1.DEF (DORINFO), COM2 is "
                  "/dev/ttyS1 (no DOOR_COM2 set), 2400 bps, 45 minutes left, terminal 80 x 24, "
                  "ANSI, code page 437");
    EXPECT_EQ(lines[1],
              stamp + "the download log DOWNLOAD.LOG cannot be opened: No such file or directory");
    // In contrast to CHAIN.TXT, a DORINFO file is not written back, and the end line says so.
    EXPECT_EQ(lines[2], stamp + "session end: exit code 0 (the door ended), nothing to write back");

    // Built anew so that DOWNLOAD.LOG is back and only the configuration is absent.
    files = board("DORINFO1.DEF", crlf(dorinfo_lines()));
    files.erase("vok_door.cfg");
    const scenario_result no_config = run_scenario(door_with_log(files));
    EXPECT_EQ(no_config.exit_code, 1);
    const std::vector<std::string> expected = {
        "1994-03-07 21:05:09 node 1: vok_door.cfg cannot be opened: No such "
        "file or directory"};
    EXPECT_EQ(log_lines(no_config), expected);
}

TEST(sysop_log, no_log_named_writes_no_file_and_a_log_that_cannot_be_written_is_told_once)
{
    scenario quiet = door_with_log(board("CHAIN.TXT", chain_txt()), "");
    quiet.events.push_back(caller_sends(18, "x"));
    const scenario_result r = run_scenario(quiet);
    // The run starts with four files and must end with four; a log under any name would make five.
    EXPECT_EQ(r.files.size(), board("CHAIN.TXT", chain_txt()).size());
    EXPECT_EQ(r.sysop_text, "");

    scenario refused = door_with_log(board("CHAIN.TXT", chain_txt()));
    refused.before = [before = refused.before] {
        before();
        sim().faults.read_only = true;
    };
    refused.events.push_back(caller_sends(18, "x"));
    const scenario_result told = run_scenario(refused);
    // A session has both a start and an end to log, yet the complaint about the log must appear
    // once; comparing the whole text rules out a repeat. The other message is a separate failure,
    // the write-back on the same read-only disk.
    EXPECT_EQ(told.sysop_text,
              "DoorKit: the log NODES.LOG cannot be written: Read-only file system.\n"
              "DoorKit: CHAIN.TXT could not be written back.\n");
}

TEST(sysop_log, escape_codes_from_a_drop_file_or_a_caller_never_reach_the_log)
{
    std::string named = chain_txt();
    // Puts ESC [2J, the ANSI sequence that clears a screen, into the middle of the caller's name.
    named.replace(named.find("JOHN SMITH"), 10, "JOHN\x1b[2JSMITH");
    scenario scene = door_with_log(board("CHAIN.TXT", named));
    // The caller types a, DEL and b. The literal is in two parts because b is a hex digit and
    // would otherwise be read as part of the \x7f escape.
    scene.events = {caller_sends(18, "D"),
                    caller_sends(36,
                                 "a\x7f"
                                 "b\r"),
                    caller_sends(54, " ")};
    const scenario_result r = run_scenario(scene);
    const std::string& log = r.files.at("NODES.LOG").data;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    EXPECT_EQ(log.find('\x7f'), std::string::npos) << log;
    // ESC is logged as '?' and the harmless rest of the sequence stays. No blank comes before
    // SMITH now, so the capitalising of names leaves it in small letters.
    EXPECT_NE(log.find("caller John?[2jsmith"), std::string::npos) << log;
    EXPECT_EQ(log_lines(r).size(), 3u);
}

// All 20 downloads match, but the first prompt comes after 15 rows. The search line must give the
// 15 that were shown, and it must be written before the end line even though the search never
// finishes.
TEST(sysop_log, a_search_cut_short_has_its_line_with_the_rows_the_caller_saw)
{
    std::vector<std::string> downloads;
    for (int i = 1; i <= 20; ++i)
        downloads.push_back("03/04/1992 D:\\GAMES\\CHESS" + std::to_string(i) + ".ZIP - SOME ONE");
    std::map<std::string, std::string> files = board("CHAIN.TXT", chain_txt());
    files["DOWNLOAD.LOG"] = crlf(downloads);
    const struct {
        const char* name;
        sim_event at_the_prompt;
        int exit_code;
        const char* end;
    } cases[] = {
        {"Q at the first prompt", caller_sends(100, "Q"), 1, "exit code 1 (the door ended early)"},
        {"carrier lost at the first prompt", carrier_drops(100), 1, "exit code 1 (carrier lost)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = door_with_log(files);
        scene.events = {caller_sends(18, "D"), caller_sends(36, "chess\r"), c.at_the_prompt};
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        const std::vector<std::string> lines = log_lines(r);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1],
                  stamp + "search: the download log DOWNLOAD.LOG, text \"CHESS\", matches shown "
                          "15, pages 1");
        // A result of 0 means that the line begins with this text; what follows the reason is left
        // open.
        EXPECT_EQ(lines[2].find(stamp + "session end: " + c.end), 0u) << lines[2];
    }
}

// The name is split after \x9B because the 2 would be read as another hex digit. In CP437 the
// bytes 82, 9B, 85 and 81 are é, ¢, à and ü, but a terminal that reads C1 controls would take 9B
// and 85 as commands.
TEST(sysop_log, bytes_of_a_drop_file_are_logged_as_utf8_text_and_one_minute_is_one)
{
    // The caller's name as a PC host wrote it: a C1 CSI and NEL among CP437 letters.
    const std::string name = "Jos\x82 \x9B"
                             "2J\x85M\x81ller";
    // The 60 seconds given here make exactly one minute, which calls for the singular in the log.
    const scenario_result r =
        run_scenario(door_with_log(board("CHAIN.TXT", crlf(chain_txt_lines(name, 60)))));
    const std::vector<std::string> lines = log_lines(r);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("caller Jos\u00E9 \u00A22j\u00E0m\u00FCller, "), std::string::npos)
        << lines[0];
    EXPECT_TRUE((lines[0].find(", 1 minute left, terminal ") != std::string::npos)) << lines[0];
    for (const char c : r.files.at("NODES.LOG").data) {
        // Where char is signed, the bytes of a UTF-8 letter, such as C3 A9 for é, are negative and
        // would fail the comparison with 0x20.
        const auto byte = static_cast<uint8_t>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << int{byte};
    }
}

// The carrier is gone at tick 0, yet the start line must be written before the loss ends the
// session; otherwise the log would have an end without a beginning. Both lines are checked only by
// how they start.
TEST(sysop_log, a_caller_gone_before_the_first_byte_still_leaves_the_start_line)
{
    scenario scene = door_with_log(board("CHAIN.TXT", chain_txt()));
    scene.events = {carrier_drops(0)};
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 1);
    const std::vector<std::string> lines = log_lines(r);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].find(stamp + "session start: caller John Smith"), 0u) << lines[0];
    EXPECT_EQ(lines[1].find(stamp + "session end: exit code 1 (carrier lost)"), 0u) << lines[1];
}
