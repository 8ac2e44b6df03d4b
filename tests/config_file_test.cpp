// vok_door.cfg named by its path: its relative log paths and ignore.cfg are taken from its
// directory, so the door runs from any directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/vok_door.h"
#include "kit/session/kit_reset.h"
#include "tests/board.h"

using namespace doorkit;
using namespace vok;

TEST(config_file, relative_paths_are_taken_from_the_configuration_files_directory)
{
    const struct {
        const char* config;
        const char* path;
        const char* joined;
    } cases[] = {
        {"", "DOWNLOAD.LOG", "DOWNLOAD.LOG"},
        {"vok_door.cfg", "DOWNLOAD.LOG", "DOWNLOAD.LOG"},
        {"/bbs/doors/vok/vok_door.cfg", "DOWNLOAD.LOG", "/bbs/doors/vok/DOWNLOAD.LOG"},
        {"/bbs/doors/vok/vok_door.cfg", "logs\\DOWNLOAD.LOG", "/bbs/doors/vok/logs\\DOWNLOAD.LOG"},
        {"C:\\DOORS\\VOK\\VOK_DOOR.CFG", "DOWNLOAD.LOG", "C:\\DOORS\\VOK\\DOWNLOAD.LOG"},
        {"../vok/vok_door.cfg", "DOWNLOAD.LOG", "../vok/DOWNLOAD.LOG"},
        {"/bbs/vok/vok_door.cfg", "/var/log/bbs/DOWNLOAD.LOG", "/var/log/bbs/DOWNLOAD.LOG"},
        {"/bbs/vok/vok_door.cfg", "\\BBS\\DOWNLOAD.LOG", "\\BBS\\DOWNLOAD.LOG"},
        {"/bbs/vok/vok_door.cfg", "D:\\FILES\\DOWNLOAD.LOG", "D:\\FILES\\DOWNLOAD.LOG"},
        {"/bbs/vok/vok_door.cfg", "", ""}, // an empty line stays no path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " + " + c.path);
        std::strcpy(config_file, c.config);
        char joined[config_line_size];
        ASSERT_TRUE(beside_config(c.path, joined));
        EXPECT_STREQ(joined, c.joined);
    }
    // What would not fit whole is no path at all, never a cut one naming another file.
    std::strcpy(config_file, ("/" + std::string(200, 'd') + "/vok_door.cfg").c_str());
    char joined[config_line_size];
    EXPECT_FALSE(beside_config(std::string(60, 'f').c_str(), joined));
    EXPECT_TRUE(beside_config(std::string(40, 'f').c_str(), joined));
    config_file[0] = '\0';
}

TEST(config_file, a_board_in_another_directory_is_searched_whole)
{
    scenario scene =
        door_scenario({{"DORINFO1.DEF", crlf(dorinfo_lines())},
                       {"VOK\\VOK_DOOR.CFG", crlf({"DOWNLOAD.LOG", "UPLOAD.LOG"})},
                       {"VOK\\IGNORE.CFG", crlf({"PRIVATE"})},
                       {"VOK\\DOWNLOAD.LOG",
                        crlf({"03/04/1992 D:\\PRIVATE\\CHESS.ZIP - SOME CALLER",
                                   "03/06/1992 D:\\FILES\\CHESSNET.ZIP - JEAN-LUC PICARD"})}},
                      door_main);
    scene.before = [] {
        door_kit_reset();
        total_matches = 0;
        page_lines = 0;
        std::strcpy(config_file, "VOK\\VOK_DOOR.CFG");
    };
    scene.events = {caller_sends(18, "D"), caller_sends(36, "chess\r"), caller_sends(54, " ")};
    const scenario_result r = run_scenario(scene);
    config_file[0] = '\0';
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(total_matches, 1); // the ignore list beside the configuration hid the other
    EXPECT_NE(r.line_output.find("CHESSNET.ZIP"), std::string::npos);
    EXPECT_EQ(r.line_output.find("CHESS.ZIP "), std::string::npos);
    EXPECT_EQ(r.sysop_text, "");
}

// The door's own option, through the kit's parser: taken, or refused in the door's words or
// the kit's, never as an option nobody knows.
TEST(config_file, c_on_the_command_line_names_it_and_needs_a_value)
{
    struct c_case {
        std::vector<std::string> arguments;
        std::string named; // config_file afterwards
        std::string said;  // before the usage text; "" when the door runs on
    };
    const c_case cases[] = {
        {{"-c", "VOK\\VOK_DOOR.CFG"}, "VOK\\VOK_DOOR.CFG", ""},
        {{"-c", std::string(255, 'c')}, std::string(255, 'c'), ""},
        {{"-c"}, "", "DoorKit: -c needs a file name.\n"},
        {{"-c", std::string(256, 'c')},
         "",
         "vok_door: -c: the path is longer than 255 characters.\n"},
        {{"-x", "VOK\\VOK_DOOR.CFG"}, "", "DoorKit: unknown option -x.\n"},
        {{"--config", "VOK\\VOK_DOOR.CFG"}, "", "DoorKit: unknown option --config.\n"},
    };
    // The command line lives outside the run, which ends inside the kit.
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    for (const c_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        words = {"vok_door"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        pointers.clear();
        for (std::string& word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
        config_file[0] = '\0';
        const scenario_result r = run_scenario(door_scenario({}, [] {
            door_on_option = take_door_option;
            door_options_usage = door_option_usage;
            door_parse_options(static_cast<int>(words.size()), pointers.data());
        }));
        EXPECT_EQ(config_file, c.named);
        if (c.said.empty()) {
            EXPECT_EQ(r.exit_code, sim_returned);
            EXPECT_EQ(r.sysop_text, "");
        } else {
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.sysop_text.find(c.said + "Usage: vok_door [options] [N | PATH]\n"), 0u)
                << r.sysop_text;
            EXPECT_NE(r.sysop_text.find(door_option_usage), std::string::npos);
        }
        if (c.arguments[0] == "-c") {
            EXPECT_EQ(r.sysop_text.find("unknown option"), std::string::npos);
        }
    }
    config_file[0] = '\0';
}
