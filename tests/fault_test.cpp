// Faults at every point of a whole session: the session still ends with the right exit code,
// and the BBS's files are written back whole or left as they were, never cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/vok_door.h"
#include "kit/session/door_session.h"
#include "tests/board.h"

using namespace doorkit;
using namespace vok;

namespace {

const std::string door_sys = crlf({"JOHN SMITH", "2", "2400", "45", "GR"});
const std::string door_sys_after = crlf({"John Smith", "2", "2400", "45", "G"});

std::map<std::string, std::string> node_files()
{
    return {
        {"DOOR.SYS", door_sys},
        {"vok_door.cfg", crlf({"DOWNLOAD.LOG", "UPLOAD.LOG"})},
        {"ignore.cfg", crlf({"D:\\FILES\\SYSOP\\"})},
        {"DOWNLOAD.LOG",
         crlf({"01/01/1993 D:\\FILES\\GAMES\\CHESS.ZIP - ANNE",
                    "01/02/1993 D:\\FILES\\UTILS\\CHESSTUT.TXT - BOB"})},
        {"UPLOAD.LOG", crlf({"02/01/1993 D:\\UP\\A.ZIP - BOB"})},
    };
}

const std::string typed = "Dchess\r ";

// A whole search on the node; `fault` sets the machine up, `during` runs after start-up.
scenario_result session(std::function<void()> fault,
                        std::function<void()> during = {},
                        std::map<std::string, std::string> files = node_files())
{
    scenario scene;
    scene.files = std::move(files);
    for (size_t i = 0; i < typed.size(); ++i)
        scene.events.push_back(
            caller_sends(static_cast<uint32_t>(18 * (i + 1)), typed.substr(i, 1)));
    scene.before = [fault] {
        door_kit_reset();
        total_matches = 0;
        page_lines = 0;
        if (fault)
            fault();
    };
    scene.body = [during] {
        if (during) {
            door_start();
            during();
        }
        door_main();
    };
    return run_scenario(scene);
}

// Every file but `drop_file` exactly as it was, and no file more.
void expect_node_unchanged_but(const scenario_result& r, const std::string& drop_file)
{
    std::map<std::string, std::string> before = node_files();
    ASSERT_EQ(r.files.size(), before.size());
    for (const auto& [key, file] : r.files) {
        if (key != drop_file) {
            EXPECT_EQ(file.data, before.at(file.name)) << file.name;
        }
    }
}

} // namespace

TEST(faults, the_session_runs_through_without_a_fault)
{
    const scenario_result r = session({});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.files.at("DOOR.SYS").data, door_sys_after);
    EXPECT_EQ(r.sysop_text, "");
}

TEST(faults, carrier_lost_at_every_send_and_every_key_read)
{
    const scenario_result whole = session({});
    const size_t sent = whole.line_output.size();
    ASSERT_GT(sent, 300u);
    // Where the polls between sends come: after how many bytes each status call was made.
    std::vector<size_t> polls;
    size_t transmitted = 0;
    for (const sim_line_call& call : whole.line_calls) {
        if (call.op == sim_line_op::transmit)
            transmitted += call.bytes.size();
        if (call.op == sim_line_op::status)
            polls.push_back(transmitted);
    }
    for (size_t n = 1; n <= sent; ++n) {
        SCOPED_TRACE(testing::Message() << "after byte " << n);
        const long bytes = static_cast<long>(n);
        const scenario_result r = session([bytes] { sim().carrier_after_transmits = bytes; });
        ASSERT_EQ(r.exit_code, 1);
        // The send under way finishes; the poll after it ends the session.
        const size_t end = *std::lower_bound(polls.begin(), polls.end(), n);
        ASSERT_EQ(r.line_output, whole.line_output.substr(0, end));
        ASSERT_EQ(r.files.at("DOOR.SYS").data, door_sys_after);
        expect_node_unchanged_but(r, "DOOR.SYS");
    }
    for (long n = 1; n <= static_cast<long>(typed.size()); ++n) {
        SCOPED_TRACE(testing::Message() << "after key " << n);
        const scenario_result r = session([n] { sim().faults.carrier_after_receives = n; });
        // After the last key the door ends at once, with no poll left to notice.
        ASSERT_EQ(r.exit_code, n == static_cast<long>(typed.size()) ? 0 : 1);
        ASSERT_EQ(r.files.at("DOOR.SYS").data, door_sys_after);
        expect_node_unchanged_but(r, "DOOR.SYS");
    }
}

TEST(faults, a_write_back_that_fails_leaves_the_file_as_the_bbs_wrote_it)
{
    struct write_fault {
        const char* name;
        std::function<void()> fault;
    };
    const write_fault faults[] = {
        {"the first write", [] { sim().faults.fail_write = 1; }},
        {"the third write", [] { sim().faults.fail_write = 3; }},
        {"the last write", [] { sim().faults.fail_write = 5; }},
        {"a full disk", [] { sim().faults.disk_space = 20; }},
        {"a read-only directory", [] { sim().faults.read_only = true; }},
        {"a failing close", [] { sim().faults.fail_close = true; }},
    };
    for (const write_fault& f : faults) {
        SCOPED_TRACE(f.name);
        const std::function<void()> fault = f.fault;
        const scenario_result r = session({}, fault);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.files.at("DOOR.SYS").data, door_sys);
        EXPECT_EQ(r.sysop_text, "DoorKit: DOOR.SYS could not be written back.\n");
        EXPECT_TRUE(r.files_written.empty());
        expect_node_unchanged_but(r, "DOOR.SYS");
    }

    // The file the BBS wrote cannot even be opened for the write-back.
    const scenario_result r = session({}, [] { sim().faults.unopenable = {"DOOR.SYS"}; });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.files.at("DOOR.SYS").data, door_sys);
    EXPECT_EQ(r.sysop_text, "DoorKit: DOOR.SYS could not be written back.\n");
}

TEST(faults, an_exitinfo_that_cannot_be_written_is_left_whole_and_reported)
{
    std::map<std::string, std::string> files = node_files();
    const std::string exitinfo = exitinfo_bytes(1493, 2400, 40);
    files["EXITINFO.BBS"] = exitinfo;
    for (const auto& fault :
         std::vector<std::function<void()>>{[] { sim().faults.fail_write = 1; },
                                            [] { sim().faults.disk_space = 1000; },
                                            [] { sim().faults.read_only = true; }}) {
        const scenario_result r = session({}, fault, files);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.files.at("EXITINFO.BBS").data, exitinfo);
        EXPECT_EQ(r.sysop_text, "DoorKit: exitinfo.bbs could not be written back.\n");
        EXPECT_EQ(r.files.at("DOOR.SYS").data, door_sys); // EXITINFO.BBS was the one to write
    }
}
