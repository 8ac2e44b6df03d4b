// The simulated platform keeps the contracts the kit relies on, as the real one must.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "doorkit/door.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/sim/scenario.h"
#include "platform/wait.h"
#include "tests/dos_text_cases.h"

using namespace doorkit;

// Pins down how the simulated files, clock and scenario runner behave, since the other tests draw
// their conclusions from them. The file tests reset the simulation, plant a file and then go
// through the dos_ calls, looking at the stored bytes afterwards. The wait and run tests hand
// run_scenario a body instead and judge it by the clock or by the exit code. All of them share the
// one state behind sim(), so a reset has to come before a file is planted.
TEST(sim_dos, text_mode_drops_carriage_returns_and_stops_at_ctrl_z)
{
    sim_reset();
    sim_put_file("DORINFO1.DEF", "BOARD\r\nJOHN\r\n\x1a\r\n\x1a");
    const int handle = dos_open(".\\dorinfo1.def", dos_open_mode::read_text);
    ASSERT_NE(handle, dos_no_handle);
    char line[8];
    EXPECT_EQ(dos_read_line(handle, line, sizeof line), 6u);
    EXPECT_STREQ(line, "BOARD\n");
    // Size 4 leaves room for three characters and the NUL, so "JOH" comes now and "N\n" with the
    // next call.
    EXPECT_EQ(dos_read_line(handle, line, 4), 3u); // a bounded read leaves the rest
    EXPECT_STREQ(line, "JOH");
    EXPECT_EQ(dos_read_line(handle, line, sizeof line), 2u);
    EXPECT_STREQ(line, "N\n");
    EXPECT_EQ(dos_read_line(handle, line, sizeof line), 0u);
    EXPECT_TRUE(dos_close(handle));
}

TEST(sim_dos, a_ctrl_z_ends_the_text_only_where_nothing_but_ctrl_z_cr_and_lf_follow)
{
    for (const auto& c : dos_text::ctrl_z_cases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty simulation, so no earlier T.LOG can answer for it.
        sim_reset();
        sim_put_file("T.LOG", c.data);
        const int handle = dos_open("T.LOG", dos_open_mode::read_text);
        char all[64];
        // The count returned by dos_read sets the string's length; the buffer is not taken as
        // NUL-terminated.
        EXPECT_EQ(std::string(all, dos_read(handle, all, sizeof all)), c.text);
        dos_close(handle);
    }
}

TEST(sim_dos, text_mode_reads_every_shared_case_as_the_real_platform_does)
{
    dos_text::check_cases([](const std::string& name, const std::string& data) {
        sim_reset();
        sim_put_file(name, data);
    });
}

TEST(sim_dos, a_replaced_text_file_gets_crlf_and_keeps_the_name_it_was_found_under)
{
    sim_reset();
    sim_put_file("door.sys", "old\r\n");
    const int handle = dos_open("DOOR.SYS", dos_open_mode::replace_text);
    ASSERT_NE(handle, dos_no_handle);
    // 11 counts each line end as one character (6 + 5); the stored file has 13 bytes, with a CR
    // before each LF.
    dos_write(handle, "COM1:\n2400\n", 11);
    EXPECT_EQ(*sim_file_data("door.sys"), "old\r\n"); // nothing changes before the close
    EXPECT_TRUE(dos_close(handle));
    EXPECT_EQ(*sim_file_data("door.sys"), "COM1:\r\n2400\r\n");
    // The lookup key is in capitals, while the entry's name keeps the spelling the file was
    // planted with.
    EXPECT_EQ(sim().files.at("DOOR.SYS").name, "door.sys");
}

TEST(sim_dos, writing_in_place_never_creates_a_file)
{
    sim_reset();
    EXPECT_EQ(dos_open("EXITINFO.BBS", dos_open_mode::write_binary), dos_no_handle);
    sim_put_file("EXITINFO.BBS", "abcdef");
    const int handle = dos_open("EXITINFO.BBS", dos_open_mode::write_binary);
    ASSERT_NE(handle, dos_no_handle);
    EXPECT_EQ(dos_write(handle, "XY", 2), 2u);
    dos_close(handle);
    // Only the first two bytes change: opening for write_binary must not cut the file short.
    EXPECT_EQ(*sim_file_data("EXITINFO.BBS"), "XYcdef");
}

TEST(sim_wait, a_wait_jumps_to_the_next_event_and_no_further)
{
    scenario scene;
    scene.start_tick = 1000;
    // Both delays count from the start tick, so the byte arrives at 1500 and the key at 1700.
    scene.events = {caller_sends(500, "D"), sysop_presses(700, door_key::alt_h)};
    scene.body = [] {
        wait_for_input(10'000);
        EXPECT_EQ(clock_ticks(), 1500u);
        EXPECT_EQ(sim().line_input.size(), 1u);
        wait_for_input(10'000); // a byte waits: no time passes
        EXPECT_EQ(clock_ticks(), 1500u);
        // With the byte gone, time can pass again: 50 ticks lead to 1550, short of the key at
        // 1700.
        sim().line_input.clear();
        wait_for_input(50);
        EXPECT_EQ(clock_ticks(), 1550u);
        wait_for_input(10'000);
        EXPECT_EQ(sim().keys.front(), door_key::alt_h);
        EXPECT_EQ(clock_ticks(), 1700u);
    };
    // sim_returned shows that the body ran to its end, so the checks inside it were all reached.
    EXPECT_EQ(run_scenario(scene).exit_code, sim_returned);
}

TEST(sim_run, the_programs_end_is_captured_and_a_hang_or_a_spin_is_caught)
{
    // 0x104 is 260, which leaves 4 in the low 8 bits. Waits that pass time with no event to come
    // count as hung; loops in which the clock never moves count as spinning.
    const struct {
        const char* name;
        std::function<void()> body;
        int exit_code;
    } cases[] = {
        {"the program's end", [] { dos_exit(0x104); }, 4},
        {"waits nothing answers",
         [] {
             for (;;)
                 wait_for_input(1000);
         },
         sim_hung},
        {"the clock read without a wait",
         [] {
             while (clock_ticks() < 100) {
             }
         },
         sim_spinning},
        {"waits for no time",
         [] {
             for (;;)
                 wait_for_input(0);
         },
         sim_spinning},
        {"pauses of no time",
         [] {
             for (;;)
                 wait_ticks(0);
         },
         sim_spinning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scenario scene;
        scene.body = c.body;
        EXPECT_EQ(run_scenario(scene).exit_code, c.exit_code);
    }
}
