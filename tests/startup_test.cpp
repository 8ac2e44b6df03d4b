// Start-up: DORINFO's fields, the fatal errors, the line set up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/formats/formats.h"
#include "kit/formats/info_file.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"
#include "platform/console.h"
#include "tests/board.h"
#include "tests/drop_files.h"

using namespace doorkit;

namespace {

// Runs door_start against made-up drop files and checks the session fields, the fatal messages,
// the opening of the line and the first screen. dorinfo_with swaps one line, counted from 1, of
// the standard DORINFO text, and start_with plays a scenario whose body is nothing but door_start.
// A run ends either with sim_returned, when start-up came back, or with exit code 0 and a message
// for the sysop. door_session, kit and sim() are globals read after the run, so each check must
// come before the next scenario starts.
std::string dorinfo_with(int line, const std::string& value)
{
    std::vector<std::string> lines = dorinfo_lines();
    lines[static_cast<size_t>(line - 1)] = value;
    return crlf(lines);
}

// The body has nothing after door_start, so sim_returned means that start-up succeeded, while a
// fatal error ends the program inside the call.
scenario_result start_with(std::map<std::string, std::string> files)
{
    return run_scenario(door_scenario(std::move(files), [] { door_start(); }));
}

// Each message, and the line after it that says where or why.
const std::string missing = missing_file_text;
const std::string invalid = invalid_file_text_for("DORINFO1.DEF");
// The standard lines name COM2, which the session holds as port 1. Both rows without a driver
// expect this same text.
const std::string no_fossil = std::string(text_no_fossil) + "\nDoorKit: COM2 cannot be opened.\n";

} // namespace

TEST(startup, the_first_caller_information_file_found_wins)
{
    std::vector<std::string> eleven = dorinfo_lines();
    // Without its last line, the one with the time left, the file is one line too short to be
    // accepted.
    eleven.pop_back();
    struct search_case {
        const char* name;
        std::map<std::string, std::string> files;
        int exit_code;
        std::string sysop_text;
    };
    // A DORINFO1.DEF that is there but short or empty is reported as invalid; the search does not
    // go on to CHAIN.TXT. EXITINFO.BBS alone does not count as caller information, so that case
    // gives the same message as an empty directory.
    const search_case cases[] = {
        {"dorinfo beside door.sys",
         {{"DORINFO1.DEF", crlf(dorinfo_lines())}, {"DOOR.SYS", "COM1:\r\n"}},
         sim_returned,
         ""},
        {"dorinfo of eleven lines beside a chain.txt",
         {{"DORINFO1.DEF", crlf(eleven)}, {"CHAIN.TXT", std::string(40, '\n')}},
         0,
         invalid},
        {"an empty dorinfo", {{"DORINFO1.DEF", ""}}, 0, invalid},
        {"only exitinfo.bbs", {{"EXITINFO.BBS", exitinfo_bytes(1493)}}, 0, missing},
        {"nothing at all", {}, 0, missing},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = start_with(c.files);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.sysop_text, c.sysop_text);
        EXPECT_TRUE(r.files_written.empty());
        if (c.exit_code == 0) {
            EXPECT_TRUE(r.line_calls.empty()); // the file errors come before the line
        }
        // files_opened also lists names that were tried and not found, so this shows that DOOR.SYS
        // was not even looked for.
        for (const std::string& name : r.files_opened)
            EXPECT_EQ(name.find("DOOR.SYS"), std::string::npos) << name;
    }
}

TEST(startup, dorinfo_lines_fill_the_session)
{
    // Twenty letters overrun both name limits: the user's first name keeps 17 characters, and the
    // sysop's keeps 19, counting the two blanks after "Jane".
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    // Far longer than any field: the system name keeps 39 characters, and a raw line keeps 78 and
    // its newline.
    const std::string long_line(300, 'x');
    struct line_case {
        int line;
        std::string value;
        const char* field;
        // A function and not a value, because the table is built before any run and the field must
        // be read after its own.
        std::function<std::string()> actual;
        std::string expected;
    };
    // The port is the character after "COM" less '1' (49): "COM1" gives 0, and a bare "COM" meets
    // the newline (10), giving -39. The security level skips leading blanks, takes a sign and
    // stops at the first character that is no digit. It is kept in 16 unsigned bits, so -1 becomes
    // 65535 and 65546 becomes 65546 - 65536 = 10; text with no leading number gives 0. An empty
    // first name still leaves the blank before the surname.
    const line_case cases[] = {
        {7, "JOHN", "user_name", [] { return std::string(door_session.user_name); }, "John Smith"},
        {7, "", "user_name", [] { return std::string(door_session.user_name); }, " Smith"},
        {7,
         twenty,
         "user_name",
         [] { return std::string(door_session.user_name); },
         "Abcdefghijklmnopq Smith"},
        {2,
         "jANE  " + twenty,
         "sysop_name",
         [] { return std::string(door_session.sysop_name); },
         "Jane  Abcdefghijklm Sysop"},
        {1,
         "the BIG board",
         "system_name",
         [] { return std::string(door_session.system_name); },
         "The Big Board"},
        {1,
         long_line,
         "system_name",
         [] { return std::string(door_session.system_name); },
         "X" + std::string(38, 'x')},
        {9,
         "new york, ny",
         "location",
         [] { return std::string(door_session.location); },
         "New York, Ny"},
        {6,
         "  untouched LINE",
         "raw line 6",
         [] { return std::string(door_session.carried.raw_lines[1]); },
         "  untouched LINE\n"},
        {6,
         long_line,
         "raw line 6",
         [] { return std::string(door_session.carried.raw_lines[1]); },
         std::string(78, 'x') + "\n"},
        {4, "COM1", "port", [] { return std::to_string(door_session.port); }, "0"},
        {4, "COM", "port", [] { return std::to_string(door_session.port); }, "-39"},
        {5,
         "9600 BAUD",
         "baud_rate",
         [] { return std::to_string(door_session.baud_rate); },
         "9600"},
        {10, "2", "ansi", [] { return std::to_string(door_session.ansi); }, "1"},
        {10, "0", "ansi", [] { return std::to_string(door_session.ansi); }, "0"},
        {11,
         "  +250xyz",
         "security_level",
         [] { return std::to_string(door_session.security_level); },
         "250"},
        {11,
         "-1",
         "security_level",
         [] { return std::to_string(door_session.security_level); },
         "65535"},
        {11,
         "\t65546",
         "security_level",
         [] { return std::to_string(door_session.security_level); },
         "10"},
        {11,
         "level 5",
         "security_level",
         [] { return std::to_string(door_session.security_level); },
         "0"},
        {12,
         " 45 minutes",
         "time_left",
         [] {
             // Both values are joined so that one row can check that the status display starts
             // from the same minutes.
             return std::to_string(door_session.time_left) + "/" +
                    std::to_string(door_session.status_minutes);
         },
         "45/45"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " \"" << c.value << "\"");
        const scenario_result r = start_with({{"DORINFO1.DEF", dorinfo_with(c.line, c.value)}});
        // Stops here when start-up failed, since the session fields would tell nothing then; the
        // sysop's message is printed as the reason.
        ASSERT_EQ(r.exit_code, sim_returned) << r.sysop_text;
        EXPECT_EQ(c.actual(), c.expected) << c.field;
        // A cut line never shifts the lines after it.
        EXPECT_EQ(door_session.time_left, 45);
        EXPECT_EQ(door_session.info_file_type, door_info::dorinfo);
    }
}

TEST(startup, com0_at_0_baud_is_a_local_session_without_any_fossil_call)
{
    std::vector<std::string> lines = dorinfo_lines();
    lines[3] = "COM0";
    lines[4] = "0 BAUD,N,8,1";
    const scenario_result r = start_with({{"DORINFO1.DEF", crlf(lines)}});
    EXPECT_EQ(r.exit_code, sim_returned);
    // The same subtraction as for other ports: '0' less '1' is -1.
    EXPECT_EQ(door_session.port, -1);
    EXPECT_EQ(door_session.baud_rate, 0);
    // Not one call is allowed, not even the initialise that a missing driver would fail.
    EXPECT_TRUE(r.line_calls.empty());
}

TEST(startup, the_line_is_opened_at_the_speed_the_file_gives)
{
    struct line_case {
        const char* baud;
        bool driver;
        int exit_code;
        std::string sysop_text;
        // Whether a set_speed call should follow; initialise is expected in every row, as it is
        // how a missing driver is found out.
        bool opened;
        uint32_t line_speed; // 0: none set
    };
    // The rate codes set 14400 as 19200.
    const line_case cases[] = {
        {"2400 BAUD", false, 0, no_fossil, false, 0},
        {"300", true, sim_returned, "", true, 300},
        {"14400 BAUD", true, sim_returned, "", true, 19200},
        {"19200", true, sim_returned, "", true, 19200},
        {"38400", true, sim_returned, "", true, 38400},
        {"110 BAUD", true, sim_returned, "", true, 110},
        {"28800 BAUD,N,8,1", true, sim_returned, "", true, 28800},
        {"57600 BAUD,N,8,1", true, sim_returned, "", true, 57600},
        {"115200", true, sim_returned, "", true, 115200},
        {"4000000", true, sim_returned, "", true, 4000000},
        {"57600 BAUD", false, 0, no_fossil, false, 0},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.baud);
        scenario scene =
            door_scenario({{"DORINFO1.DEF", dorinfo_with(5, c.baud)}}, [] { door_start(); });
        scene.driver_present = c.driver;
        scene.before = [] {
            // The reset comes first, so that it cannot undo the status line setting made after it.
            door_kit_reset();
            door_session.status_line = 1;
            // Puts text in the top left cell; without it the check for a blank there would pass
            // even if the screen were never cleared.
            console_put_text("left by the BBS");
        };
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.sysop_text, c.sysop_text);
        // Transmit and status calls are left out, so what remains is the opening itself:
        // initialise, then set_speed if a driver answered.
        std::vector<sim_line_op> functions;
        for (const sim_line_call& call : r.line_calls)
            if (call.op != sim_line_op::transmit && call.op != sim_line_op::status)
                functions.push_back(call.op);
        std::vector<sim_line_op> expected{sim_line_op::initialise};
        if (c.opened)
            expected.push_back(sim_line_op::set_speed);
        EXPECT_EQ(functions, expected);
        // The call that found no driver is recorded too, so even the failing rows have an entry.
        ASSERT_FALSE(r.line_calls.empty());
        // The speed set on the line can differ from the one in the session: "14400 BAUD" sets
        // 19200 here, while baud_rate below stays 14400.
        EXPECT_EQ(sim().line_speed, c.line_speed);
        // stoul stops at the first character that is no digit, so "28800 BAUD,N,8,1" is compared
        // as 28800.
        EXPECT_EQ(door_session.baud_rate, std::stoul(c.baud)); // kept as read
        for (const sim_line_call& call : r.line_calls)
            EXPECT_EQ(call.port, 1);
        // The screen was cleared before the line was opened, so also before its messages.
        EXPECT_EQ(r.screen.cells[0][0].character, ' ');
        // The message about the driver is for the sysop's screen alone; nothing may be sent to a
        // line that was not opened.
        if (c.exit_code == 0) {
            EXPECT_TRUE(r.line_output.empty());
        }
    }
}

TEST(startup, start_up_ends_with_colour_7_sent_and_the_window_above_the_status_rows)
{
    const scenario_result r = start_with({{"DORINFO1.DEF", crlf(dorinfo_lines())}});
    // 37 is a light grey foreground and 40 a black background, which together make attribute 7.
    EXPECT_EQ(r.line_output, "\x1b[0;0;37;40m");
    EXPECT_EQ(kit.current_colour, 7);
    // The window ends at row 23, which keeps rows 24 and 25 of the screen out of reach of the
    // door's scrolling text.
    EXPECT_EQ((std::vector<int>{r.screen.left, r.screen.top, r.screen.right, r.screen.bottom}),
              (std::vector<int>{1, 1, 80, 23}));
    EXPECT_EQ(r.screen.column, 1);
    EXPECT_EQ(r.screen.row, 1);
    EXPECT_EQ(door_session.inactivity_timeout, 200);
    EXPECT_EQ(door_session.hotkey_less_time, door_key::down);
    EXPECT_EQ(door_session.user_attributes, 6);
    // DORINFO1.DEF tells no screen size: the caller's is taken as 80 x 24.
    EXPECT_EQ(door_session.screen_width, 80);
    EXPECT_EQ(door_session.screen_length, 24);
    EXPECT_STREQ(door_session.info_path, ".\\");
    EXPECT_STREQ(door_session.text_chat_end, "\n\rChat mode ended...\n\r\n\r");
    // Exactly one full row of the 80-column screen.
    EXPECT_EQ(std::string(door_session.text_help_line).size(), 80u);
    // The activity, minute and status timers all start from the same tick, so none of them begins
    // with time already on it.
    EXPECT_EQ(kit.last_activity_tick, kit.last_minute_tick);
    EXPECT_EQ(kit.last_status_tick, kit.last_activity_tick);
}

TEST(startup, runs_once_however_often_it_is_called_or_reached)
{
    const scenario_result r =
        run_scenario(door_scenario({{"DORINFO1.DEF", crlf(dorinfo_lines())}}, [] {
            // Sent before any door_start: the first output call has to start the kit by itself,
            // and the explicit calls after it must then do nothing.
            door_send_string("hi");
            door_start();
            door_clear_screen();
            door_start();
        }));
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_EQ(r.files_opened.size(), 2u); // DORINFO1.DEF and EXITINFO.BBS, once each
    int initialised = 0;
    // Each comparison adds 1 when true, so the sum is the number of initialise calls.
    for (const sim_line_call& call : r.line_calls)
        initialised += call.op == sim_line_op::initialise;
    EXPECT_EQ(initialised, 1);
    // The colour sequence comes once, ahead of "hi"; a second start-up would send it again.
    EXPECT_EQ(r.line_output, "\x1b[0;0;37;40mhi" + ansi_clear);
}

TEST(startup, another_node_and_directory_are_honoured)
{
    const scenario_result r =
        run_scenario(door_scenario({{"NODE3\\DORINFO3.DEF", crlf(dorinfo_lines())}}, [] {
            // Given without a closing backslash, which start-up must add before it joins the file
            // name. Both settings have to be in place before door_start, as that is when the files
            // are looked for.
            info_copy(door_session.info_path, sizeof door_session.info_path, "NODE3");
            // The node number becomes the digit in the name, so 3 asks for DORINFO3.DEF.
            door_session.dorinfo_node = 3;
            door_start();
        }));
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_EQ(r.files_opened.front(), "NODE3\\DORINFO3.DEF");
    // The scenario supplies no such file, but the attempt is recorded and must go to the same
    // directory.
    EXPECT_EQ(r.files_opened.back(), "NODE3\\exitinfo.bbs");
}
