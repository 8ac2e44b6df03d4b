// EXITINFO.BBS: read beside DORINFO and written back with the session's changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/formats/formats.h"
#include "kit/session/door_session.h"
#include "tests/board.h"

using namespace doorkit;

namespace {

// Runs whole simulated sessions with an EXITINFO.BBS image beside a DORINFO1.DEF, then compares
// the session's values and the file's bytes. session_with carries each run: door_start reads the
// files, `during` may change door_session, and door_shutdown writes back. door_session is global
// and outlives the run, so a test reads it before the next run replaces it. The image's size picks
// the record: 476 bytes is the least that is used, and 1493 gives the extended one.
const std::string dorinfo = crlf(dorinfo_lines());

// Starts the kit, lets `during` change the session, and ends with exit code 0.
scenario_result session_with(const std::string& exitinfo, std::function<void()> during = {})
{
    return run_scenario(
        door_scenario({{"DORINFO1.DEF", dorinfo}, {"EXITINFO.BBS", exitinfo}}, [during] {
            door_start();
            if (during)
                during();
            door_shutdown(0, 0);
        }));
}

std::string written(const scenario_result& r) { return r.files.at("EXITINFO.BBS").data; }

} // namespace

TEST(exitinfo, a_whole_file_goes_back_byte_for_byte)
{
    const std::string before = exitinfo_bytes(1493);
    const scenario_result r = session_with(before);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(door_session.info_file_type, door_info::exitinfo_extended);
    EXPECT_EQ(r.files_written, std::vector<std::string>{"EXITINFO.BBS"});
    EXPECT_EQ(written(r), before);
}

TEST(exitinfo, the_sessions_changes_land_at_their_offsets_and_nowhere_else)
{
    // 107 bytes more than the 1493 used elsewhere: the tail must come back too, and the length
    // stay.
    const std::string before = exitinfo_bytes(1600);
    const scenario_result r = session_with(before, [] {
        door_session.time_left = 12;
        door_session.security_level = 0;
        std::strcpy(door_session.alias, "New Alias");
        door_session.sn_flag = 1;
    });
    const std::string after = written(r);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // time_left is at 435 and security_level at 373, two bytes each. The alias at 929 takes a
        // count byte and nine letters, so 929 to 938; what follows in its field must stay. sn_flag
        // is byte 1183.
        if ((i >= 435 && i < 437) || (i >= 373 && i < 375) || (i >= 929 && i < 939) || i == 1183)
            continue;
        EXPECT_EQ(after[i], before[i]) << "offset " << i;
    }
    // The length is passed because the zero byte would otherwise end the literal.
    EXPECT_EQ(after.substr(435, 2), std::string("\x0c\x00", 2));
    EXPECT_EQ(after.substr(373, 2), std::string("\x00\x00", 2));
    EXPECT_EQ(after.substr(929, 10), "\x09New Alias");
    EXPECT_EQ(after[1183], 1);
}

TEST(exitinfo, a_record_without_its_extension_clears_wants_chat)
{
    std::string before = exitinfo_bytes(476);
    // The last of the 476 bytes is set here, so the zeros expected below can only come from the
    // kit.
    before[475] = 1;
    const scenario_result r = session_with(before);
    EXPECT_EQ(door_session.info_file_type, door_info::exitinfo);
    EXPECT_EQ(door_session.wants_chat, 0);
    EXPECT_EQ(door_session.exitinfo_extended, 0);
    const std::string after = written(r);
    EXPECT_EQ(after.size(), 476u);
    EXPECT_EQ(after[475], 0);
    EXPECT_EQ(after.substr(0, 475), before.substr(0, 475));

    // The same with the extension: the flag is the file's.
    before = exitinfo_bytes(1493);
    before[475] = 1;
    session_with(before);
    EXPECT_EQ(door_session.wants_chat, 1);
}

TEST(exitinfo, a_short_or_missing_file_is_neither_used_nor_written)
{
    // 475 is one byte short of the smallest record used, so time_left stays DORINFO1.DEF's 45.
    for (const size_t size : {size_t{0}, size_t{475}}) {
        SCOPED_TRACE(size);
        const std::string before = exitinfo_bytes(476).substr(0, size);
        const scenario_result r = session_with(before);
        EXPECT_EQ(door_session.exitinfo_read, 0);
        EXPECT_EQ(door_session.info_file_type, door_info::dorinfo);
        EXPECT_EQ(door_session.time_left, 45);
        EXPECT_TRUE(r.files_written.empty());
        EXPECT_EQ(written(r), before);
    }
}

TEST(exitinfo, its_values_replace_the_text_files_but_not_the_status_minutes)
{
    session_with(exitinfo_bytes(1493, 2400, 30));
    EXPECT_EQ(door_session.time_left, 30);
    EXPECT_EQ(door_session.status_minutes, 45);
    EXPECT_EQ(door_session.ansi, 1); // EXITINFO.BBS has no say in it
    EXPECT_EQ(door_session.avatar, 0);

    // Speed 0 in EXITINFO.BBS makes the session local; the port stays line 4's.
    const scenario_result r = session_with(exitinfo_bytes(1493, 0));
    EXPECT_EQ(door_session.baud_rate, 0);
    EXPECT_EQ(door_session.port, 1);
    // The speed alone decides: the port is still 1, yet the line is not touched.
    EXPECT_TRUE(r.line_calls.empty());
}

TEST(exitinfo, a_counted_string_longer_than_its_field_reads_empty_and_goes_back_empty)
{
    std::string before = exitinfo_bytes(1493);
    before[241] = 36; // user_name holds at most 35
    before[929] = static_cast<char>(200);
    const scenario_result r = session_with(before);
    EXPECT_STREQ(door_session.user_name, "");
    EXPECT_STREQ(door_session.alias, "");
    const std::string after = written(r);
    EXPECT_EQ(after[241], 0);
    EXPECT_EQ(after[929], 0);
    // For an empty string only the count changes; the 35 bytes of text after it stay as they were.
    EXPECT_EQ(after.substr(242, 35), before.substr(242, 35));
}

TEST(exitinfo, numbers_and_texts_are_read_little_endian_and_counted)
{
    std::string before = exitinfo_bytes(1493);
    // Lowest byte first: 78 56 34 12 gives 0x12345678, and 2c 01 below gives 44 + 256 = 300.
    before.replace(2, 4, "\x78\x56\x34\x12");
    before.replace(241, 11, "\x0aJohn Smith");
    before.replace(373, 2, "\x2c\x01");
    // Read as a signed byte, 132 becomes 132 - 256 = -124.
    before[1098] = static_cast<char>(132);
    session_with(before);
    EXPECT_EQ(door_session.carried.system_calls, 0x12345678u);
    EXPECT_STREQ(door_session.user_name, "John Smith");
    EXPECT_EQ(door_session.security_level, 300);
    EXPECT_EQ(door_session.screen_width, -124);
}
