// Each host recipe of examples/hosts run the way its host starts a door: the command line or
// setting as the recipe gives it, the host's environment, arguments, passed descriptor and
// drop file, from a directory that is not the board's; a whole search each time.
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/e2e_door.h"
#include "tests/host_drop_files.h"

using namespace e2e;

namespace {

// The two paths the recipes are written with. recipe_board::paths() maps them to the built door
// and to a temporary board, so a recipe's command runs here without anything being installed.
const std::string installed_door = "/usr/local/bin/vok_door";
const std::string installed_board = "/bbs/vok";

// The first fenced block of the recipe whose info string is `kind`.
std::string recipe_block(const std::string& recipe, const std::string& kind)
{
    // The info string must match up to its newline, and the block returned ends just before the
    // closing fence, so it keeps its last newline. A recipe with no such block gives an empty
    // string; for a command line that means no words, and spawn_words then throws at words.at(0)
    // and fails the test.
    const std::string text = slurp(std::string(SOURCE_DIR) + "/examples/hosts/" + recipe);
    const std::string open = "```" + kind + "\n";
    const size_t from = text.find(open);
    if (from == std::string::npos)
        return "";
    const size_t body = from + open.size();
    return text.substr(body, text.find("```", body) - body);
}

// Puts each value in place of its key wherever the key occurs. The search goes on behind the
// inserted text, so a value that contains its own key is not replaced again. Keys are taken in the
// map's sorted order, and later keys do see text that earlier ones inserted. A key must not be
// empty: an empty one would be found forever.
std::string replaced(std::string text, const std::map<std::string, std::string>& values)
{
    for (const auto& [from, to] : values)
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

// Splits at white space only, with no quoting or escapes, so the block's final newline disappears
// and a path with a space in it would become two words.
std::vector<std::string> words_of(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// cmd and args of an abracadabra block, as ENiGMA runs them.
std::vector<std::string> hjson_command(const std::string& block)
{
    // The args pattern runs to the first closing bracket and may span several lines; each quoted
    // string in it becomes one argument, spaces included. A block with neither key gives an empty
    // list.
    std::smatch m;
    std::vector<std::string> words;
    if (std::regex_search(block, m, std::regex(R"(cmd:\s*(\S+))")))
        words.push_back(m[1]);
    if (std::regex_search(block, m, std::regex(R"(args:\s*\[([^\]]*)\])"))) {
        // The iterator below keeps pointing into this string, so it has to be a named copy that
        // outlives the loop.
        const std::string args = m[1];
        const std::regex quoted("\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(args.begin(), args.end(), quoted);
             it != std::sregex_iterator();
             ++it)
            words.push_back((*it)[1]);
    }
    return words;
}

// A board in /bbs/vok's place: vok_door.cfg naming its logs relatively, ignore.cfg, the logs.
struct recipe_board {
    // Members are initialised in this order, and board and elsewhere are built from node.root(),
    // so node has to stay first.
    node_dir node;
    std::string board = node.root() + "/board";
    std::string elsewhere = node.root() + "/elsewhere"; // the host's own current directory
    recipe_board()
    {
        put_board(node, chess_downloads);
        fs::create_directory(board);
        fs::create_directory(elsewhere);
        // The four files are moved, not copied, so a door that looked for its settings beside the
        // drop file would not find them there. fs::rename throws if one is absent, so put_board
        // has to have written all four.
        for (const char* name : {"vok_door.cfg", "ignore.cfg", "DOWNLOAD.LOG", "UPLOAD.LOG"})
            fs::rename(node.file(name), board + "/" + name);
    }
    // A fresh map for each call; a test adds its host's own placeholders, such as %f, to its copy
    // before calling replaced().
    std::map<std::string, std::string> paths() const
    {
        return {{installed_door, VOK_DOOR}, {installed_board, board}};
    }
    // Reads the file anew each time, so call it once the door has written what the test looks for,
    // normally after its exit has been waited for.
    std::string log() const { return slurp(board + "/vok_door.log"); }
};

// Both file names are needed: CHESSNET.ZIP does not contain CHESS.ZIP, so neither can stand in for
// the other. The total's wording shows that the listing ran to its end; the number after it is not
// checked.
bool whole_search(const std::string& got)
{
    return got.find("CHESS.ZIP") != std::string::npos &&
           got.find("CHESSNET.ZIP") != std::string::npos &&
           got.find("Total matches found: ") != std::string::npos;
}

// The caller's side of a search on `fd`: D, chess and a key, each once asked for.
std::string search(int fd, const std::string& enter = "\r")
{
    // Everything received gathers in one string, which the caller checks as a whole. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value, so after a
    // missed prompt the remaining steps still run and the partial text comes back.
    std::string got;
    EXPECT_TRUE(read_until(fd, "(\"U\" or \"D\"): ", got)) << got;
    EXPECT_TRUE(put(fd, "D"));
    EXPECT_TRUE(read_until(fd, "in the log file: ", got)) << got;
    EXPECT_TRUE(put(fd, "chess" + enter));
    EXPECT_TRUE(read_until(fd, "continue...", got)) << got;
    EXPECT_TRUE(put(fd, " "));
    EXPECT_TRUE(read_until_closed(fd, got));
    return got;
}

// Starts words[0] with the rest as its arguments. Each pair in fds is a descriptor of the test's
// and the number it gets in the child. The caller keeps its own descriptors and has to close them,
// and has to wait for the returned process.
pid_t spawn_words(const std::vector<std::string>& words,
                  const std::string& directory,
                  int in,
                  int out,
                  int err,
                  std::vector<std::pair<int, int>> fds = {})
{
    spawn_options o;
    o.program = words.at(0);
    o.args.assign(words.begin() + 1, words.end());
    o.clean_door_env = true;
    o.directory = directory;
    o.in = in;
    o.out = out;
    o.err = err;
    o.fds = std::move(fds);
    return spawn(o);
}

// A door on the caller's pty as its standard streams, the way stdio hosts run one.
void expect_stdio_search(const recipe_board& b,
                         const std::vector<std::string>& words,
                         const std::string& enter)
{
    pty_pair pty;
    // O_NOCTTY keeps the pty from becoming the test's own controlling terminal, and O_CLOEXEC
    // keeps this extra descriptor out of the child, which gets the line as its standard streams
    // only.
    const int caller = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(caller, 0);
    const pid_t pid = spawn_words(words, b.elsewhere, caller, caller, caller);
    // While the test holds the slave side open, the master never reports that the line has closed,
    // and search() waits for exactly that at its end.
    close(caller);
    EXPECT_TRUE(whole_search(search(pty.master, enter)));
    EXPECT_EQ(wait_exit(pid, settle_timeout_ms), 0);
}

// A door given the caller's socket as descriptor `handle`, the way socket hosts run one.
void expect_socket_search(const recipe_board& b,
                          const std::vector<std::string>& words,
                          int handle,
                          const std::string& directory)
{
    socket_pair line;
    // The standard streams lead nowhere, so the search can only succeed over the socket passed as
    // `handle`.
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid =
        spawn_words(words, directory, devnull, devnull, devnull, {{line.near, handle}});
    close(devnull);
    // With the test's copy of the near end gone, the far end sees the end of the stream as soon as
    // the door lets go of its side.
    line.close_near();
    EXPECT_TRUE(whole_search(search(line.far, "\r\n")));
    EXPECT_EQ(wait_exit(pid, settle_timeout_ms), 0);
    (void)b;
}

// A drop file for a caller on descriptor `handle`: with 5, synchronet_socket expects the door to
// log the line as telnet:fd:5. The handle must be the number under which expect_socket_search
// passes the socket.
std::string door32_sys(int handle, const std::string& minutes = "45")
{
    return crlf({"2",
                 std::to_string(handle),
                 "115200",
                 "BBS",
                 "17",
                 "JOHN SMITH",
                 "JOHNNY",
                 "100",
                 minutes,
                 "1",
                 "1"});
}

// The 52-line DOOR.SYS as hosts write it, for node 1 at 38400.
const std::string long_door_sys = [] {
    // Indexes count from 0, so the entries changed are the file's second, fourth and fifth lines;
    // the rest stay as enigma_door_sys() gives them.
    std::vector<std::string> lines = enigma_door_sys();
    lines[1] = lines[4] = "38400"; // the line's speed and the caller's
    lines[3] = "1";                // the node
    return crlf(lines);
}();

} // namespace

// The command is split into words and started without a shell. The log line shows that DOOR_COM1
// chose the line, where a finished search alone would not tell.
TEST(e2e_recipes, synchronet_stdio)
{
    recipe_board b;
    b.node.put("DOOR.SYS", long_door_sys);
    auto values = b.paths();
    values["%f"] = b.node.file("DOOR.SYS");
    expect_stdio_search(
        b, words_of(replaced(recipe_block("synchronet-stdio.md", "door"), values)), "\r");
    EXPECT_NE(b.log().find("COM1 is stdio (DOOR_COM1)"), std::string::npos) << b.log();
}

TEST(e2e_recipes, synchronet_socket)
{
    recipe_board b;
    b.node.put("DOOR32.SYS", door32_sys(5));
    auto values = b.paths();
    values["%f"] = b.node.file("DOOR32.SYS");
    expect_socket_search(b,
                         words_of(replaced(recipe_block("synchronet-socket.md", "door"), values)),
                         5,
                         b.elsewhere);
    EXPECT_NE(b.log().find("COM1 is telnet:fd:5 (the drop file)"), std::string::npos) << b.log();
}

TEST(e2e_recipes, mystic)
{
    recipe_board b;
    // All four of Mystic's files; DORINFO1.DEF is the one read.
    b.node.put("DORINFO1.DEF", dorinfo("COM1", "38400 BAUD,N,8,1"));
    b.node.put("DOOR.SYS", long_door_sys);
    b.node.put("CHAIN.TXT", crlf(chain_txt_lines("JOHN SMITH", 2700, "38400", "1")));
    b.node.put("DOOR32.SYS", door32_sys(1));
    auto values = b.paths();
    values["%P"] = b.node.path() + "/";
    const std::string line = replaced(recipe_block("mystic.md", "door"), values);
    // The whole line goes to a shell as one argument, so the shell does the splitting and quoting
    // here, not words_of.
    expect_stdio_search(b, {"/bin/sh", "-c", line}, "\r");
    EXPECT_NE(b.log().find("DORINFO1.DEF (DORINFO), COM1 is stdio (DOOR_COM1), 38400 bps"),
              std::string::npos)
        << b.log();
}

TEST(e2e_recipes, enigma_stdio)
{
    recipe_board b;
    b.node.put("DOOR.SYS", long_door_sys);
    auto values = b.paths();
    values["{dropFilePath}"] = b.node.file("DOOR.SYS");
    std::vector<std::string> words =
        hjson_command(replaced(recipe_block("enigma-stdio.md", "hjson"), values));
    // The command and at least one argument must have been found; otherwise the test stops here,
    // before anything is started.
    ASSERT_GE(words.size(), 2u);
    // ENiGMA hands the caller's Enter through as CR LF.
    expect_stdio_search(b, words, "\r\n");
}

TEST(e2e_recipes, enigma_socket)
{
    recipe_board b;
    b.node.put("DOOR.SYS", long_door_sys);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0 from the initialiser, so bind picks a free one and getsockname below
    // reports which. Listening starts before the command does, so its connection waits in the
    // queue even if it arrives before accept4.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    auto values = b.paths();
    values["{dropFilePath}"] = b.node.file("DOOR.SYS");
    values["{srvPort}"] = std::to_string(ntohs(address.sin_port));
    const std::vector<std::string> words =
        hjson_command(replaced(recipe_block("enigma-socket.md", "hjson"), values));
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = spawn_words(words, b.elsewhere, devnull, devnull, devnull);
    close(devnull);
    // This blocks with no time limit until the recipe's command connects back to the port it was
    // given as {srvPort}.
    const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    ASSERT_GE(caller, 0);
    EXPECT_TRUE(whole_search(search(caller, "\r\n")));
    close(caller);
    EXPECT_EQ(wait_exit(pid, settle_timeout_ms), 0);
}

TEST(e2e_recipes, wwiv)
{
    recipe_board b;
    // 2700 is the 45 minutes of the other drop files times 60.
    b.node.put("door32.sys", door32_sys(7, "2700")); // WWIV's seconds
    auto values = b.paths();
    values["%E"] = b.node.file("door32.sys");
    expect_socket_search(
        b, words_of(replaced(recipe_block("wwiv.md", "door"), values)), 7, b.elsewhere);
}

TEST(e2e_recipes, maximus)
{
    recipe_board b;
    b.node.put("DOOR32.SYS", door32_sys(9));
    // No placeholder for the drop file is filled in; the door starts in the node's directory,
    // where DOOR32.SYS lies.
    expect_socket_search(
        b, words_of(replaced(recipe_block("maximus.md", "door"), b.paths())), 9, b.node.path());
}

TEST(e2e_recipes, no_bbs_socat_serves_telnet_callers)
{
    recipe_board b;
    fs::create_directory(b.board + "/guest");
    std::ofstream(b.board + "/guest/DOOR32.SYS", std::ios::binary)
        << crlf({"2", "0", "38400", "No BBS", "1", "Guest", "Guest", "10", "30", "1", "1"});
    // A port nobody holds, for socat to listen on in 2323's place.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The probe only finds a free port number and has to be closed before socat can bind the same
    // one.
    close(probe);
    auto values = b.paths();
    values["2323"] = std::to_string(ntohs(address.sin_port));
    const std::string line = replaced(recipe_block("no-bbs.md", "door"), values);
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // With exec the shell becomes the recipe's program, so the pid returned is socat's own and the
    // SIGTERM below reaches it, not a shell in front of it.
    const pid_t socat =
        spawn_words({"/bin/sh", "-c", "exec " + line}, b.elsewhere, devnull, devnull, devnull);
    close(devnull);
    int caller = -1;
    // Nothing says when socat is listening, so connecting is tried again every 20 ms until
    // settle_timeout_ms is used up. Each try takes a new socket, since one whose connect failed
    // cannot be relied on for another; poll with no descriptors is just the pause.
    for (int waited = 0; waited < settle_timeout_ms && caller < 0; waited += 20) {
        caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(caller);
            caller = -1;
            poll(nullptr, 0, 20);
        }
    }
    ASSERT_GE(caller, 0);
    EXPECT_TRUE(whole_search(search(caller, "\r\n")));
    close(caller);
    // The listener is stopped from here, so its exit code says nothing about the door and is not
    // checked.
    kill(socat, SIGTERM);
    wait_exit(socat, settle_timeout_ms);
    EXPECT_NE(b.log().find("caller Guest, drop file"), std::string::npos) << b.log();
}

namespace {

// A BBS directory as Envy keeps it: the node's four drop files, lower case and CR LF, in
// tmp/<node>/, and the recipe's script beside them.
struct envy_bbs {
    // b comes first because bbs is taken from it, and script in turn from bbs.
    recipe_board b;
    std::string bbs = b.elsewhere; // Envy runs the door's command from here
    std::string node_path;
    std::string script = bbs + "/vok_door.sh";
    explicit envy_bbs(int node)
    {
        node_path = bbs + "/tmp/" + std::to_string(node);
        fs::create_directories(node_path);
        const std::pair<const char*, std::vector<std::string>> files[] = {
            {"dorinfo1.def", envy_dorinfo1_def()},
            {"door32.sys", envy_door32_sys(node)},
            {"door.sys", envy_door_sys(node)},
            {"chain.txt", envy_chain_txt()},
        };
        for (const auto& [name, lines] : files)
            std::ofstream(node_path + "/" + name, std::ios::binary) << crlf(lines);
        // The stream is a temporary, so the script is complete and closed when the statement ends,
        // before anything runs it. A new file has no execute permission, hence the chmod.
        std::ofstream(script) << "#!/bin/sh\n"
                              << replaced(recipe_block("envy.md", "door"), b.paths());
        chmod(script.c_str(), 0755);
    }
    // The board's files where a door run without -c looks for them.
    void board_in(const std::string& directory) const
    {
        // copy_file throws if the target exists, so call this once per directory. The originals
        // stay in place for the next call.
        for (const char* name : {"vok_door.cfg", "ignore.cfg", "DOWNLOAD.LOG", "UPLOAD.LOG"})
            fs::copy_file(b.board + "/" + name, directory + "/" + name);
    }
};

// A command started as Envy starts a door: on a pty of its own as standard input, output
// and error, with no environment of the host's.
struct envy_door {
    // The constructor closes its slave descriptor once the door has its own, so the master sees
    // the line close when the door ends. Nothing here waits for the process: each test has to call
    // wait_exit on pid.
    pty_pair pty;
    pid_t pid = -1;
    envy_door(const std::vector<std::string>& words, const std::string& directory)
    {
        const int caller = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        pid = spawn_words(words, directory, caller, caller, caller);
        close(caller);
    }
};

} // namespace

TEST(e2e_recipes, envy_runs_a_search_through_its_door32_sys_that_says_local)
{
    // The script runs from the BBS directory, so the log names the drop file by the relative path
    // tmp/2/door32.sys. That file says local, yet the door has to serve the pty as a remote line
    // because DOOR_COM1 names it.
    envy_bbs envy(2);
    envy_door door({envy.script, "2"}, envy.bbs);
    EXPECT_TRUE(whole_search(search(door.pty.master)));
    EXPECT_EQ(wait_exit(door.pid, settle_timeout_ms), 0);
    const std::string log = envy.b.log();
    EXPECT_NE(log.find(" node 2: session start: caller John Smith, drop file tmp/2/door32.sys "
                       "(DOOR32.SYS), COM1 is stdio (DOOR_COM1), 38400 bps, remote though the "
                       "drop file says local: DOOR_COM1 names the line, 45 minutes left"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" node 2: session end: exit code 0"), std::string::npos) << log;
}

TEST(e2e_recipes, envy_hanging_up_mid_listing_leaves_the_whole_session_in_the_log)
{
    envy_bbs envy(2);
    std::vector<std::string> downloads;
    // Twenty matches are more than one page holds, so the listing stops at a prompt with some
    // still unseen: the log below has 15 shown on 1 page.
    for (int i = 1; i <= 20; ++i)
        downloads.push_back("03/04/1992 D:\\GAMES\\CHESS" + std::to_string(i) + ".ZIP - SOME ONE");
    std::ofstream(envy.b.board + "/DOWNLOAD.LOG", std::ios::binary) << crlf(downloads);
    envy_door door({envy.script, "2"}, envy.bbs);
    std::string got;
    ASSERT_TRUE(read_until(door.pty.master, "(\"U\" or \"D\"): ", got)) << got;
    ASSERT_TRUE(put(door.pty.master, "D"));
    ASSERT_TRUE(read_until(door.pty.master, "in the log file: ", got)) << got;
    ASSERT_TRUE(put(door.pty.master, "chess\r"));
    ASSERT_TRUE(read_until(door.pty.master, "any other key to continue...", got)) << got;
    // Envy closes the pty: the door's line is gone, and the hang-up signal comes.
    door.pty.close_master();
    kill(door.pid, SIGHUP);
    EXPECT_EQ(wait_exit(door.pid, settle_timeout_ms), 1);
    std::vector<std::string> lines;
    std::istringstream in(envy.b.log());
    // Cuts off what each line has before its node number, so that whole lines can be compared. A
    // line without " node " makes substr throw, which fails the test.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find(" node ")));
    // Start, search and end, one line each: the search has to be logged even though its listing
    // was broken off.
    ASSERT_EQ(lines.size(), 3u) << envy.b.log();
    EXPECT_EQ(
        lines[0].find(" node 2: session start: caller John Smith, drop file tmp/2/door32.sys"), 0u);
    EXPECT_EQ(lines[1],
              " node 2: search: the download log " + envy.b.board +
                  "/DOWNLOAD.LOG, text \"CHESS\", matches shown 15, pages 1");
    EXPECT_EQ(lines[2].find(" node 2: session end: exit code 1 ("), 0u) << lines[2];
    EXPECT_EQ(envy.b.log().find('\\'), std::string::npos);
}

TEST(e2e_recipes, envy_s_node_directory_given_alone_and_its_node_given_alone)
{
    envy_bbs envy(2);
    // From the BBS directory, the node's directory alone: start-up searches it.
    envy.board_in(envy.bbs);
    // The recipe's script is not used here, so env sets the two variables and then becomes the
    // door, which keeps the same pid. Each run has a log of its own, so neither can pass on the
    // other's lines. All four drop files lie in tmp/2, and the log has to show dorinfo1.def as the
    // one chosen.
    envy_door by_path({"/usr/bin/env",
                       "DOOR_COM1=stdio",
                       "DOOR_LOG=" + envy.b.board + "/path.log",
                       VOK_DOOR,
                       "tmp/2"},
                      envy.bbs);
    EXPECT_TRUE(whole_search(search(by_path.pty.master)));
    EXPECT_EQ(wait_exit(by_path.pid, settle_timeout_ms), 0);
    const std::string path_log = slurp(envy.b.board + "/path.log");
    EXPECT_NE(path_log.find(": session start: caller John Smith, drop file tmp/2/dorinfo1.def "
                            "(DORINFO), COM1 is stdio (DOOR_COM1), 115200 bps"),
              std::string::npos)
        << path_log;

    // In the node's directory, the node alone, as Envy passes it.
    envy.board_in(envy.node_path);
    // The bare 2 has to be taken as the node number, which the " node 2:" in the log lines
    // confirms; the drop file is found in the current directory.
    envy_door by_node({"/usr/bin/env",
                       "DOOR_COM1=stdio",
                       "DOOR_LOG=" + envy.b.board + "/node.log",
                       VOK_DOOR,
                       "2"},
                      envy.node_path);
    EXPECT_TRUE(whole_search(search(by_node.pty.master)));
    EXPECT_EQ(wait_exit(by_node.pid, settle_timeout_ms), 0);
    const std::string node_log = slurp(envy.b.board + "/node.log");
    EXPECT_NE(node_log.find(" node 2: session start: caller John Smith"), std::string::npos)
        << node_log;
    EXPECT_NE(node_log.find(" node 2: session end: exit code 0"), std::string::npos) << node_log;
}
