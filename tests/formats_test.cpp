// What every caller information format shares: the lines it needs and reads, what it writes
// back, and that beside EXITINFO.BBS only EXITINFO.BBS is written. One row a format.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/session/door_session.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

// Drives each text format through whole simulated sessions from one table, so that a rule is
// stated once and checked with each row's numbers. `lines` supplies a complete file, `needed` sets
// the boundary it is cut or extended around, and `written_back` and `type` say what the end must
// show. charge_minutes(5) takes time off the session, so that a write-back carries a change.
// Results come from the returned scenario_result and from the globals door_session and sim(),
// which hold the latest run's state.
struct format_row {
    const char* file;                                // as the BBS names it
    const char* asked;                               // as start-up asks for it
    std::function<std::vector<std::string>()> lines; // a whole file as a BBS writes it
    size_t needed;                                   // lines start-up reads; fewer are refused
    bool written_back;
    uint8_t type; // info_file_type once read                               // the text file goes
                  // back at the end
};

std::vector<std::string> dorinfo_file() { return dorinfo_lines(); }

// DOOR.SYS stands twice: the long form needs 29 lines and is left alone, the short one needs 5 and
// goes back. The name does not tell the rows apart, so the tests put `needed` in the trace.
const format_row formats[] = {
    {"DORINFO1.DEF", "DORINFO1.DEF", dorinfo_file, 12, false, door_info::dorinfo},
    {"CHAIN.TXT", "chain.txt", chain_lines, 30, true, door_info::chain_txt},
    {"SFDOORS.DAT", "sfdoors.dat", sfdoors_lines, 32, true, door_info::sfdoors_dat},
    {"DOOR.SYS", "door.sys", door_sys_long_lines, 29, false, door_info::door_sys_long},
    {"DOOR.SYS", "door.sys", door_sys_short_lines, 5, true, door_info::door_sys_short},
    {"CALLINFO.BBS", "callinfo.bbs", callinfo_lines, 31, false, door_info::callinfo_bbs},
    {"DOOR32.SYS", "door32.sys", door32_lines, 11, false, door_info::door32_sys},
};

} // namespace

TEST(formats, each_needs_its_lines_and_reads_none_past_them)
{
    for (const format_row& f : formats) {
        SCOPED_TRACE(std::string(f.file) + ", " + std::to_string(f.needed) + " lines");
        const std::vector<std::string> whole = lines_count(f.lines(), f.needed);
        const scenario_result reference = run_door({{f.file, crlf(whole)}});
        ASSERT_EQ(reference.exit_code, 0);
        // For CHAIN.TXT these are 0, 1, 29, 30 and 39 lines: empty, nearly empty, one short, exact
        // and too many.
        for (const size_t count : {size_t{0}, size_t{1}, f.needed - 1, f.needed, f.needed + 9}) {
            SCOPED_TRACE(count);
            const std::string before = crlf(lines_count(f.lines(), count));
            const scenario_result r = run_door({{f.file, before}}, charge_minutes(5));
            EXPECT_EQ(r.exit_code, 0);
            // A refused file also ends with exit code 0, so the sysop's text and the untouched
            // line and files have to tell it from a good run.
            if (count < f.needed) {
                // Refused before the line is opened, and no later format is tried.
                EXPECT_EQ(r.sysop_text, invalid_file_text_for(f.file));
                EXPECT_TRUE(r.line_calls.empty());
                EXPECT_TRUE(r.files_written.empty());
                EXPECT_EQ(r.files.at(f.file).data, before);
                EXPECT_EQ(r.files_opened.back(), ".\\" + std::string(f.asked));
                continue;
            }
            EXPECT_EQ(r.sysop_text, "");
            // Read door_session and sim() before the `charged` run below, which starts another
            // session in them.
            EXPECT_EQ(door_session.info_file_type, f.type);
            EXPECT_EQ(sim().lines_read[f.file], static_cast<long>(f.needed));
            if (f.written_back) {
                EXPECT_EQ(r.files_written, std::vector<std::string>{f.file});
                // The lines past those read are gone; the rest is the session's.
                const scenario_result charged =
                    run_door({{f.file, crlf(whole)}}, charge_minutes(5));
                // A CHAIN.TXT of 39 lines must end up the same as one of 30 charged the same five
                // minutes.
                EXPECT_EQ(r.files.at(f.file).data, charged.files.at(f.file).data);
            } else {
                EXPECT_TRUE(r.files_written.empty());
                EXPECT_EQ(r.files.at(f.file).data, before);
            }
        }
    }
}

TEST(formats, a_session_goes_back_byte_for_byte)
{
    const struct {
        const char* file;
        std::vector<std::string> lines;
        std::string written; // after five minutes charged
    } cases[] = {
        {"CHAIN.TXT",
         chain_lines(),
         "17\r\nJohnny B\r\nJohn Smith\r\nKa1xyz\r\n30\r\nM\r\n0.00\r\n01/31/95\r\n80\r\n"
         "25\r\n100\r\n0\r\n1\r\n1\r\n1\r\n    2400.00\r\nC:\\WWIV\\GFILES\\\r\n"
         "C:\\WWIV\\DATA\\\r\n19950131.LOG\r\n2400\r\n2\r\nVOK BBS  \r\nSeCrEt\r\n3600\r\n"
         "0\r\n0\r\n0\r\n  8N1\r\n\r\nWWIV\r\n"},
        {"SFDOORS.DAT",
         sfdoors_lines(),
         "17\r\nJohn Smith\r\nSeCrEt\r\nJOHN\r\n2400\r\n2\r\n25\r\n43200\r\nC:\\SF\\\r\n"
         "TRUE\r\n100\r\n3\r\n9\r\n1024\r\n60\r\n0  \r\nFALSE\r\n0\r\n0\r\nCOLOR\r\nTRUE\r\n"
         "0\r\n0\r\n\r\nN\r\n0\r\n0\r\n120\r\n500\r\n800\r\n0113 555 010\r\nNew York, Ny\r\n"},
        {"DOOR.SYS", door_sys_short_lines(), "John Smith\r\n1\r\n2400\r\n40\r\nG\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const scenario_result r = run_door({{c.file, crlf(c.lines)}}, charge_minutes(5));
        ASSERT_EQ(r.exit_code, 0) << r.sysop_text;
        EXPECT_EQ(r.files_written, std::vector<std::string>{c.file});
        EXPECT_EQ(r.files.at(c.file).data, c.written);
    }
}

TEST(formats, beside_exitinfo_only_exitinfo_is_written_and_the_status_minutes_are_the_files)
{
    for (const format_row& f : formats) {
        SCOPED_TRACE(f.file + std::string(", ") + std::to_string(f.needed) + " lines");
        const std::string before = crlf(f.lines());
        const scenario_result alone = run_door({{f.file, before}});
        ASSERT_EQ(alone.exit_code, 0) << alone.sysop_text;
        // Kept in a local because the next run overwrites door_session.
        const int16_t file_minutes = door_session.status_minutes;

        const scenario_result r =
            run_door({{f.file, before}, {"EXITINFO.BBS", exitinfo_bytes(1493, 2400, 30)}},
                     charge_minutes(5));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(door_session.info_file_type, door_info::exitinfo_extended);
        EXPECT_EQ(door_session.time_left, 25); // EXITINFO.BBS's 30, charged
        // Two counts run side by side: time_left starts from 30 and status_minutes from the text
        // file's value, and the five minutes come off both.
        EXPECT_EQ(door_session.status_minutes, file_minutes - 5);
        // This holds for the rows with `written_back` set too: EXITINFO.BBS takes the write-back
        // over from them.
        EXPECT_EQ(r.files_written, std::vector<std::string>{"EXITINFO.BBS"});
        EXPECT_EQ(r.files.at(f.file).data, before);
    }
}
