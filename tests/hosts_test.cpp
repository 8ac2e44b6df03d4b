// Drop files as today's BBS hosts write them: any speed, DORINFO for any node, DOOR32.SYS
// naming no socket, and where start-up's messages go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "platform/fossil.h"
#include "tests/drop_files.h"
#include "tests/host_drop_files.h"

using namespace doorkit;

namespace {

// DORINFOx.DEF as ENiGMA writes it: COM1 at 57600 for every caller, a thirteenth line.
std::vector<std::string> enigma_dorinfo()
{
    // The speed is the fifth line and carries no ",N,8,1" after the number, unlike the "0
    // BAUD,N,8,1" used for a local caller further down. A parser must take both shapes.
    return {"VOK BBS",
            "sysop",
            "sysop",
            "COM1",
            "57600",
            "0",
            "john",
            "john",
            "Leeds",
            "1",
            "30",
            "546",
            "-1"};
}

// Runs door_start() and nothing after it. A start-up that succeeds therefore gives exit code
// sim_returned, while one that ends the door gives the door's own code.
scenario_result start_with(std::map<std::string, std::string> files)
{
    return run_scenario(door_scenario(std::move(files), [] { door_start(); }));
}

// Keeps the driver calls in order but leaves out transmit and status, whose number depends on how
// much was sent and how often the door polled. What stays can be compared exactly, for example
// initialise, set_speed, deinitialise.
std::vector<sim_line_op> line_functions(const scenario_result& r)
{
    std::vector<sim_line_op> functions;
    for (const sim_line_call& call : r.line_calls)
        if (call.op != sim_line_op::transmit && call.op != sim_line_op::status)
            functions.push_back(call.op);
    return functions;
}

const std::string bad_baud_text = std::string(text_bad_baud) + "\n";

} // namespace

// Checks the speed in three places: the session, the driver calls and the simulated line. No
// deinitialise is expected in the list because the run returns straight after door_start() without
// shutting down.
TEST(hosts, enigma_drop_files_start_a_remote_session_at_the_speed_they_give)
{
    const struct {
        const char* name;
        std::string file, bytes;
        // The speed needs 32 bits: 115200 is past 65535, the most a 16-bit field can hold.
        uint32_t speed;
    } cases[] = {
        {"DORINFO2.DEF, alone in its node's directory",
         "NODE2\\DORINFO2.DEF",
         crlf(enigma_dorinfo()),
         57600},
        {"DOOR.SYS", "NODE2\\DOOR.SYS", crlf(enigma_door_sys()), 57600},
        {"DOOR32.SYS", "NODE2\\door32.sys", crlf(enigma_door32_sys()), 115200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = run_scenario(door_scenario({{c.file, c.bytes}}, [] {
            // The directory has to be in the session before door_start() runs, since start-up
            // looks for the drop files there. The cases' files lie under NODE2 and nowhere else.
            info_copy(door_session.info_path, sizeof door_session.info_path, "NODE2");
            door_start();
        }));
        // A failed start-up leaves nothing worth comparing below, so the test stops here and shows
        // what the sysop was told.
        ASSERT_EQ(r.exit_code, sim_returned) << r.sysop_text;
        EXPECT_EQ(r.sysop_text, "");
        EXPECT_EQ(door_session.baud_rate, c.speed);
        // Ports count from 0, so COM1 in the file becomes port 0 in the session.
        EXPECT_EQ(door_session.port, 0);
        EXPECT_EQ(line_functions(r),
                  (std::vector<sim_line_op>{sim_line_op::initialise, sim_line_op::set_speed}));
        EXPECT_EQ(sim().line_speed, c.speed);
    }
}

// Runs a whole session on the short DOOR.SYS and compares the file afterwards. The speed must come
// back digit for digit, while other lines do change: the name is capitalised, the minutes are
// charged and "GR" becomes "G".
TEST(hosts, a_speed_is_written_back_as_read)
{
    for (const char* speed : {"115200", "28800", "57600", "7200", "14400"}) {
        SCOPED_TRACE(speed);
        const scenario_result r = run_door(
            {{"DOOR.SYS", crlf({"JOHN SMITH", "1", speed, "45", "GR"})}}, charge_minutes(5));
        // Exit code 0, not sim_returned: this run goes through the door's shutdown, which the
        // rewritten file and the closing deinitialise below depend on.
        ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
        EXPECT_EQ(std::to_string(door_session.baud_rate), speed);
        // Of the 45 minutes in the file, 5 were charged, so 40 are written back. The speed beside
        // them is the text that was read, such as "7200".
        EXPECT_EQ(lines_of(r.files.at("DOOR.SYS").data),
                  (std::vector<std::string>{"John Smith", "1", speed, "40", "G"}));
        // The caller's line is held and let go like any other.
        EXPECT_EQ(line_functions(r).front(), sim_line_op::initialise);
        EXPECT_EQ(line_functions(r).back(), sim_line_op::deinitialise);
    }
}

// Puts an unusable speed into each format in turn and expects the same outcome: a message naming
// the file, no driver call and no file touched. The last part shows that words meaning a local
// session are still accepted, though they are no numbers either.
TEST(hosts, only_a_speed_that_is_no_number_is_refused)
{
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
        int line;
        const char* speed;
        const char* table_name; // as the sysop is told which file it was
    } cases[] = {
        {"DORINFO", "DORINFO1.DEF", dorinfo_lines(), 5, "FAST", "DORINFO1.DEF"},
        {"DORINFO, a sign is no speed",
         "DORINFO1.DEF",
         dorinfo_lines(),
         5,
         "-2400",
         "DORINFO1.DEF"},
        {"DOOR.SYS short form",
         "DOOR.SYS",
         {"JOHN SMITH", "1", "N/A", "45", "GR"},
         3,
         "N/A",
         "door.sys"},
        {"DOOR.SYS long form", "DOOR.SYS", enigma_door_sys(), 5, "", "door.sys"},
        {"CHAIN.TXT: kb is not KB", "CHAIN.TXT", lines_count({}, 30), 20, "kb", "chain.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The exact bytes are kept, so that the comparison after the run shows the refused file
        // was left as it was.
        const std::string before = crlf(with_line(c.lines, c.line, c.speed));
        scenario scene = door_scenario({{c.file, before}}, [] {
            door_start();
            door_shutdown(0, 0);
        });
        // The reset comes first so that the status line switched on after it is still on when
        // door_start() runs. The screen check at the end of the loop needs it.
        scene.before = [] {
            door_kit_reset();
            door_session.status_line = 1;
        };
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 0);
        // Two lines are expected: the general message about the speed, then one with the path as
        // it was opened, for example ".\DOOR.SYS".
        EXPECT_EQ(r.sysop_text,
                  bad_baud_text + "DoorKit: .\\" + std::string(c.file) +
                      " gives no number for the speed.\n");
        EXPECT_TRUE(r.line_calls.empty()); // neither local nor remote: the driver is not asked
        EXPECT_TRUE(r.files_written.empty());
        EXPECT_EQ(r.files.at(c.file).data, before);
        EXPECT_EQ(r.screen.cells[23][69].character, '['); // after the status line, as before
    }

    // The formats' own words for a local session stay what they are.
    const scenario_result kb =
        start_with({{"CHAIN.TXT", crlf(with_line(lines_count({}, 30), 20, "KB"))}});
    EXPECT_EQ(kb.exit_code, sim_returned) << kb.sysop_text;
    EXPECT_EQ(door_session.baud_rate, 0u);
    const scenario_result com0 = start_with(
        {{"DOOR.SYS", crlf(with_line(with_line(enigma_door_sys(), 1, "COM0:"), 5, "LOCAL"))}});
    EXPECT_EQ(com0.exit_code, sim_returned) << com0.sysop_text;
    EXPECT_TRUE(com0.line_calls.empty());
}

// Two files give a speed here, DORINFO1.DEF as text and EXITINFO.BBS as a 16-bit number. The
// record's number wins, except when it equals the low 16 bits of the text's speed; then the text's
// full speed stands.
TEST(hosts, exitinfo_beside_a_fast_speed)
{
    std::vector<std::string> lines = dorinfo_lines();
    const struct {
        const char* name;
        const char* text_speed;
        uint16_t record_speed;
        uint32_t speed;
    } cases[] = {
        // The record's 16 bits hold 115200's low bits: the BBS wrote the same speed, cut.
        {"the text file's speed cut to the record", "115200", uint16_t(115200 & 0xFFFF), 115200},
        {"another speed in the record", "115200", 2400, 2400},
        {"0 in the record is a local session", "115200", 0, 0},
        {"a number in the record when the text file has none", "FAST", 9600, 9600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the speed line changes from case to case; the other lines stay as dorinfo_lines()
        // gave them.
        lines[4] = c.text_speed;
        const std::string record = exitinfo_bytes(476, c.record_speed);
        const scenario_result r =
            run_door({{"DORINFO1.DEF", crlf(lines)}, {"EXITINFO.BBS", record}}, charge_minutes(1));
        EXPECT_EQ(r.exit_code, 0) << r.sysop_text;
        EXPECT_EQ(r.sysop_text, "");
        // The last case shows that an unreadable text speed is no error when the record supplies
        // one: "FAST" beside 9600 gives 9600.
        EXPECT_EQ(door_session.baud_rate, c.speed);
        // Written back in place, its speed bytes as the BBS wrote them.
        EXPECT_EQ(r.files.at("EXITINFO.BBS").data.substr(0, 2), record.substr(0, 2));
        // The record was 476 bytes long when read and must not grow to the longer form when it is
        // written back.
        EXPECT_EQ(r.files.at("EXITINFO.BBS").data.size(), 476u);
    }
}

// DORINFO1.DEF is preferred; without it a single file with a node's name is taken, whatever its
// case. Two such files are ambiguous and neither is read. A name counts with one digit, one letter
// or a two-digit number in the node's place, but not with "XY", with nothing or with "1234".
TEST(hosts, a_lone_dorinfo_of_any_node_is_read_when_dorinfo1_def_is_not_there)
{
    const std::string bytes = crlf(dorinfo_lines());
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        std::string opened; // the drop file read, "" when it is none of these
        // The node expected in the session afterwards. It follows the file name for 2, 7 and 12,
        // but stays 1 for DORINFO0.DEF and for a letter. It is compared only when a file was read.
        int node;
    } cases[] = {
        {"DORINFO2.DEF", {{"DORINFO2.DEF", bytes}}, "DORINFO2.DEF", 2},
        {"in lower case", {{"dorinfo7.def", bytes}}, "dorinfo7.def", 7},
        {"node 12", {{"DORINFO12.DEF", bytes}}, "DORINFO12.DEF", 12},
        {"node 10 as ENiGMA names it", {{"DORINFO0.DEF", bytes}}, "DORINFO0.DEF", 1},
        {"a letter for a node past 9", {{"DORINFOb.DEF", bytes}}, "DORINFOb.DEF", 1},
        {"DORINFO1.DEF comes first",
         {{"DORINFO1.DEF", bytes}, {"DORINFO2.DEF", "x"}},
         "DORINFO1.DEF",
         1},
        {"not a node's name",
         {{"DORINFOXY.DEF", bytes}, {"DORINFO.DEF", bytes}, {"DORINFO1234.DEF", bytes}},
         "",
         1},
        {"one of two is not read", {{"DORINFO2.DEF", bytes}, {"DORINFO3.DEF", bytes}}, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = start_with(c.files);
        if (c.opened.empty()) {
            // Today's order: the other formats, then the missing file.
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.sysop_text, missing_file_text);
            // find() gives 2 for ".\DORINFO1.DEF" because ".\" comes before the name. Any other
            // path must not contain DORINFO at all, so the rejected candidates were not even
            // opened.
            for (const std::string& name : r.files_opened)
                EXPECT_EQ(name.find("DORINFO"), name == ".\\DORINFO1.DEF" ? 2u : std::string::npos)
                    << name;
            continue;
        }
        ASSERT_EQ(r.exit_code, sim_returned) << r.sysop_text;
        // EXITINFO.BBS is looked for straight after the DORINFO file. It is in the list although
        // no case supplies it, so the list holds attempts to open as well as successes.
        EXPECT_EQ(r.files_opened.back(), ".\\exitinfo.bbs");
        EXPECT_EQ(r.files_opened[r.files_opened.size() - 2], ".\\" + c.opened);
        EXPECT_EQ(door_session.info_file_type, door_info::dorinfo);
        EXPECT_STREQ(door_session.user_name, "John Smith");
        EXPECT_EQ(door_session.dorinfo_node, c.node);
    }
}

// DORINFO2.DEF is present and would be picked up if the door had named no node. With node 3 named,
// only DORINFO3.DEF is tried, and start-up then goes on to the other formats and finds CHAIN.TXT.
TEST(hosts, a_node_the_door_names_is_the_only_dorinfo_read)
{
    const scenario_result r =
        run_scenario(door_scenario({{"DORINFO2.DEF", crlf(dorinfo_lines())},
                                    {"CHAIN.TXT", crlf(with_line(lines_count({}, 30), 20, "KB"))}},
                                   [] {
                                       // Has to be set before door_start(), which does the
                                       // searching.
                                       door_session.dorinfo_node = 3;
                                       door_start();
                                   }));
    EXPECT_EQ(r.exit_code, sim_returned) << r.sysop_text;
    EXPECT_EQ(door_session.info_file_type, door_info::chain_txt);
    EXPECT_EQ(r.files_opened.front(), ".\\DORINFO3.DEF");
}

// The handle is passed to the driver as it stands, and the driver's refusal ends the door with the
// no-driver message. Start-up does not judge the handle itself.
TEST(hosts, door32_sys_that_names_no_socket_offers_it_as_it_is_and_ends_with_the_driver_message)
{
    scenario scene = door_scenario({{"DOOR32.SYS", crlf(enigma_door32_sys())}}, [] {
        door_start();
        door_shutdown(0, 0);
    });
    scene.driver_present = false; // the driver finds no line for the offer
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(sim().offered_line, "telnet:-1@0");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sysop_text, std::string(text_no_fossil) + "\nDoorKit: COM1 cannot be opened.\n");
    // The offer is made once and fails, so neither a speed is set nor a line released.
    EXPECT_EQ(line_functions(r), std::vector<sim_line_op>{sim_line_op::initialise});
    EXPECT_TRUE(r.line_output.empty());
}

// The line is offered while the file is still being read. Five lines are too few for a complete
// file but enough for the offer; with only the first line, the reader has not reached the handle.
// Both runs end with the invalid-file message.
TEST(hosts, door32_sys_names_its_line_before_a_short_file_ends_start_up)
{
    // The message goes where the sysop sees it only if the line is known by then.
    const scenario_result r =
        start_with({{"DOOR32.SYS", crlf(lines_count(enigma_door32_sys(), 5))}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sysop_text, invalid_file_text_for("DOOR32.SYS"));
    EXPECT_EQ(sim().offered_line, "telnet:-1@0");

    const scenario_result one = start_with({{"DOOR32.SYS", crlf({"2"})}});
    EXPECT_EQ(one.sysop_text, invalid_file_text_for("DOOR32.SYS"));
    EXPECT_EQ(sim().offered_line, ""); // no handle yet, nothing to offer
}

// A setting for the port the session uses overrides a drop file that says local. The DORINFO file
// names COM2, so DOOR_COM2 makes the session remote, while DOOR_COM1 does not apply. The door then
// ends with a message instead of playing to a caller who sees nothing.
TEST(hosts, a_drop_file_that_says_local_is_remote_on_the_line_the_sysop_named_and_never_silent)
{
    std::vector<std::string> envy_door32 = enigma_door32_sys();
    envy_door32[0] = "0"; // Envy writes local for a caller it runs on the door's pty
    std::vector<std::string> local_dorinfo = dorinfo_lines();
    // A speed of 0 is how this format says local, as opposed to the comm type on the first line of
    // DOOR32.SYS.
    local_dorinfo[4] = "0 BAUD,N,8,1";
    const struct {
        const char* name;
        std::string file, bytes, setting;
        bool remote;      // a session on the named line; else the door ends at once
        const char* told; // what the sysop reads then
    } cases[] = {
        {"DOOR32.SYS comm type 0, DOOR_COM1",
         "DOOR32.SYS",
         crlf(envy_door32),
         "DOOR_COM1",
         true,
         ""},
        {"DORINFO on COM2 at 0 baud, DOOR_COM2",
         "DORINFO1.DEF",
         crlf(local_dorinfo),
         "DOOR_COM2",
         true,
         ""},
        {"DORINFO on COM2 at 0 baud, DOOR_COM1",
         "DORINFO1.DEF",
         crlf(local_dorinfo),
         "DOOR_COM1",
         false,
         "DoorKit: DOOR_COM1 names a caller's line, but the session is local as the drop file "
         "says: that caller would see nothing, so the door ends.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene = door_scenario({{c.file, c.bytes}}, [] {
            door_start();
            door_shutdown(0, 0);
        });
        const std::string setting = c.setting;
        // The settings go in after the reset and before door_start(). DOOR_LOG names the file that
        // the checks on the log read.
        scene.before = [setting] {
            door_kit_reset();
            sim().environment[setting] = "stdio";
            sim().environment["DOOR_LOG"] = "NODES.LOG";
        };
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.sysop_text, c.told);
        // A run that wrote no log gives an empty string, so the searches below fail with a
        // readable message instead of at() throwing.
        const std::string log = r.files.count("NODES.LOG") ? r.files.at("NODES.LOG").data : "";
        if (c.remote) {
            EXPECT_EQ(line_functions(r),
                      (std::vector<sim_line_op>{sim_line_op::initialise,
                                                sim_line_op::set_speed,
                                                sim_line_op::deinitialise}));
            // Both remote cases are logged at 38400 bps, although the DORINFO file gives a speed
            // of 0. The entry also names the setting that overruled the file.
            EXPECT_NE(log.find(", 38400 bps, remote though the drop file says local: " + setting +
                               " names the line"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_TRUE(r.line_calls.empty());
            EXPECT_EQ(r.line_output, "");
            // The last character of the message, its line feed, is left out of the search, so the
            // check does not depend on how the log ends its lines.
            EXPECT_NE(log.find(std::string(c.told, std::strlen(c.told) - 1)), std::string::npos)
                << log;
        }
    }
}
