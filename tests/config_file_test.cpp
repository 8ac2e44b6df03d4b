// vok_door.cfg named by its path: its relative log paths and ignore.cfg are taken from its
// directory, so the door runs from any directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

TEST(config_file, c_on_the_command_line_names_it_and_needs_a_value)
{
    const struct {
        const char* option;
        const char* next;
        int took;
        const char* named;
    } cases[] = {
        {"-c", "VOK\\VOK_DOOR.CFG", 2, "VOK\\VOK_DOOR.CFG"},
        {"-c", nullptr, 0, ""},
        {"-x", "VOK\\VOK_DOOR.CFG", 0, ""},
        {"--config", "VOK\\VOK_DOOR.CFG", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        config_file[0] = '\0';
        EXPECT_EQ(take_door_option(c.option, c.next), c.took);
        EXPECT_STREQ(config_file, c.named);
    }
    EXPECT_EQ(take_door_option("-c", std::string(256, 'c').c_str()), 0);
    EXPECT_STREQ(config_file, "");
}
