// The built vok_door's command line: the drop file named by path or by directory, the node,
// and an option it does not know.
#include <gtest/gtest.h>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

// A DORINFO1.DEF cut short: read, it would end the door with a critical error.
const std::string broken_dorinfo = crlf({"VOK BBS", "JANE", "SYSOP"});

// One search by a caller on a pty, the door started with `args` in the node directory.
void expect_search_with(const node_dir& node, const std::vector<std::string>& args)
{
    const auto before = node.snapshot();
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave}, {}, "", args);
    EXPECT_EQ(play_caller(pty.master, chess_search), chess_session_bytes());
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(door.out(), "");
    EXPECT_EQ(node.snapshot(), before); // DORINFO is never written back, and nothing else was
}

} // namespace

TEST(e2e_options, d_names_the_drop_file_or_its_directory)
{
    for (const std::string& path :
         {std::string("drop/DORINFO1.DEF"), std::string("drop"), std::string("drop/")}) {
        SCOPED_TRACE(path);
        node_dir node;
        put_board(node, chess_downloads);
        node.put("DORINFO1.DEF", broken_dorinfo);
        fs::create_directory(node.file("drop"));
        node.put("drop/DORINFO1.DEF", dorinfo());
        expect_search_with(node, {"-d", path});
    }
}

TEST(e2e_options, d_with_a_door_sys_path_writes_that_file_back)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", broken_dorinfo);
    fs::create_directory(node.file("drop"));
    node.put("drop/door.sys", short_door_sys());
    pty_pair pty;
    door_process door =
        start_door(node, {"DOOR_COM2=" + pty.slave}, {}, "", {"-d", node.file("drop/door.sys")});
    EXPECT_EQ(play_caller(pty.master, chess_search), chess_session_bytes());
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(node.get("DORINFO1.DEF"), broken_dorinfo);
    // The short form goes back with the caller's name in the kit's form, and the time as
    // charged: no minute of the 45 passed.
    EXPECT_EQ(node.get("drop/door.sys"), crlf({"John Smith", "2", "2400", "45", "G"}));
}

TEST(e2e_options, n_reads_that_nodes_dorinfo)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DORINFO1.DEF", broken_dorinfo);
    node.put("DORINFO2.DEF", dorinfo());
    expect_search_with(node, {"-n", "2"});
}

TEST(e2e_options, an_unknown_option_shows_the_usage_and_ends_with_nothing_written)
{
    const struct {
        std::vector<std::string> args;
        std::string said; // before the usage text
    } cases[] = {
        {{"-x"}, "DoorKit: unknown option -x.\n"},
        {{"--help"}, ""},
        // The door's own option refused says why in its words or the kit's, and only that.
        {{"-c"}, "DoorKit: -c needs a file name.\n"},
        {{"-c", std::string(256, 'c')}, "vok_door: -c: the path is longer than 255 characters.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        node_dir node;
        put_board(node, chess_downloads);
        node.put("DOOR.SYS", short_door_sys());
        const auto before = node.snapshot();
        pty_pair pty;
        door_process door = start_door(node, {"DOOR_COM2=" + pty.slave}, {}, "", c.args);
        EXPECT_EQ(door.wait(), 0);
        EXPECT_TRUE(door.out().starts_with(c.said + "Usage: vok_door [options] [N | PATH]\n"))
            << door.out();
        EXPECT_NE(door.out().find("  -L             a local session with no drop file\n"),
                  std::string::npos);
        EXPECT_NE(door.out().find("  -c FILE        vok_door.cfg;"), std::string::npos);
        if (c.args[0] == "-c") {
            EXPECT_EQ(door.out().find("unknown option"), std::string::npos) << door.out();
        }
        EXPECT_EQ(node.snapshot(), before);
        std::string got;
        EXPECT_FALSE(read_until(pty.master, "\x1b", got, 0, 300)); // nothing reached the caller
    }
}

TEST(e2e_options, d_and_c_run_the_door_from_any_directory_and_l_logs_the_session)
{
    node_dir node;
    put_board(node, chess_downloads);
    // The board's files in a directory of their own, vok_door.cfg naming the logs relatively.
    const std::string board = node.root() + "/board";
    fs::create_directory(board);
    for (const char* name : {"vok_door.cfg", "ignore.cfg", "DOWNLOAD.LOG", "UPLOAD.LOG"})
        fs::rename(node.file(name), board + "/" + name);
    std::ofstream(board + "/vok_door.cfg", std::ios::binary)
        << crlf({"DOWNLOAD.LOG", "UPLOAD.LOG"});
    node.put("door.sys", short_door_sys());
    const std::string elsewhere = node.root() + "/elsewhere";
    fs::create_directory(elsewhere);
    const std::string log = node.root() + "/sysop.log";
    pty_pair pty;
    door_process door = start_door(node,
                                   {"DOOR_COM2=" + pty.slave},
                                   {},
                                   "",
                                   {"-d", node.path(), "-c", board + "/vok_door.cfg", "-l", log},
                                   elsewhere);
    EXPECT_EQ(play_caller(pty.master, chess_search), chess_session_bytes());
    EXPECT_EQ(door.wait(), 0);
    EXPECT_EQ(door.out() + door.err(), "");
    EXPECT_EQ(node.get("door.sys"), crlf({"John Smith", "2", "2400", "45", "G"})); // written back
    EXPECT_TRUE(fs::is_empty(elsewhere));
    const std::string logged = slurp(log);
    EXPECT_NE(logged.find("search: the download log " + board +
                          "/DOWNLOAD.LOG, text \"CHESS\", matches shown 2"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("session end: exit code 0 (the door ended), door.sys written back"),
              std::string::npos)
        << logged;
}

TEST(e2e_options, version_and_the_usage_name_the_sysops_options)
{
    node_dir node;
    door_process version = start_door(node, {}, {}, "", {"--version"});
    EXPECT_EQ(version.wait(), 0);
    EXPECT_TRUE(version.out().starts_with("vok_door, built on DoorKit ")) << version.out();
    EXPECT_TRUE(version.out().ends_with("\n")) << version.out();

    door_process help = start_door(node, {}, {}, "-help", {"--help"});
    EXPECT_EQ(help.wait(), 0);
    for (const char* line :
         {"  -l FILE        the sysop log (DOOR_LOG names it too)\n",
          "  --version      the kit's version\n",
          "  -c FILE        vok_door.cfg; its relative log paths and ignore.cfg are taken from its "
          "directory\n"})
        EXPECT_NE(help.out().find(line), std::string::npos) << help.out();
}
