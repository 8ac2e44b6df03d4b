// The Windows build's vok_door.exe under wine, started as a Windows BBS starts it
// (win32_launcher: DOOR32.SYS and the caller's socket handle inherited), and on a COM port
// that wine maps to a pty; the caller's bytes beside the POSIX door's for the same session.
// Skipped where the Windows build is not there (make test builds it first).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <functional>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

const std::string windows_build = std::string(SOURCE_DIR) + "/build-windows";
const std::string windows_door = windows_build + "/app/vok_door.exe";
const std::string launcher = windows_build + "/tests/win32_launcher.exe";
const std::string wine_prefix = windows_build + "/wine";
const std::string wine_run = std::string(SOURCE_DIR) + "/scripts/wine-run";

constexpr int first_wine_start_ms = 120'000; // a fresh prefix is made on the first start

#define SKIP_WITHOUT_WINDOWS_BUILD()                                                       \
    if (!fs::exists(windows_door) || !fs::exists(launcher))                                \
    GTEST_SKIP() << "no Windows build: make windows"

// Wine's drive Z: is the root of this machine.
std::string windows_path(const std::string& path)
{
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// --- the caller's telnet client ---

constexpr char iac = '\xff', will = '\xfb', do_ = '\xfd', sb = '\xfa', se = '\xf0';
constexpr char echo = 1, sga = 3, ttype = 24, naws = 31, is = 0, send_ = 1;

std::string bytes(std::initializer_list<char> list) { return std::string(list); }

// What the door asks first on a telnet line, a client's answers to it, and the terminal's
// name once the door asks for it.
const std::string door_opening =
    bytes({iac, will, echo, iac, will, sga, iac, do_, ttype, iac, do_, naws});
const std::string client_agrees = bytes({iac, do_, echo, iac, do_, sga, iac, will, ttype, iac,
                                         will, naws, iac, sb, naws, 0, 80, 0, 25, iac, se});
const std::string type_asked = bytes({iac, sb, ttype, send_, iac, se});
const std::string type_told = bytes({iac, sb, ttype, is}) + "ANSI" + bytes({iac, se});

std::vector<typed> telnet_client(const std::vector<typed>& answers)
{
    std::vector<typed> all = {{door_opening, client_agrees}, {type_asked, type_told}};
    all.insert(all.end(), answers.begin(), answers.end());
    return all;
}

// A log of `count` games, every one a match for "game"; the third uploaded by a caller with
// the byte 0xFF in the name, which telnet doubles.
std::vector<std::string> games(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("06/01/1992 D:\\FILES\\GAMES\\GAME" + std::to_string(i) + ".ZIP - " +
                        (i == 3 ? "\xff" : "") + "PLAYER " + std::to_string(i));
    return lines;
}

const std::string page_end = "any other key to continue...";

// A search for "game" in 40 games: two page prompts, then the total.
const std::vector<typed> paged_search = {
    {"(\"U\" or \"D\"): ", "D"},
    {"in the log file: ", "game\r"},
    {page_end, " "},
    {page_end, " "},
    {"Press any key to continue...", " "},
};

// What the launcher sends a caller the door left on the line, as a BBS takes its caller back.
const std::string back_at_the_bbs = "\r\nBack at the BBS.\r\n";

// DOOR32.SYS as the launcher writes it, with `handle` on line 2.
std::string door32_sys(int comm_type, const std::string& handle, int minutes = 45)
{
    return crlf({std::to_string(comm_type), handle, "115200", "Mystic 1.12 A48", "17",
                 "JOHN SMITH", "JOHNNY", "100", std::to_string(minutes), "1", "1"});
}

// --- a Windows BBS under wine ---

// The launcher under wine: its standard output, which says the port and the exit code.
struct windows_bbs {
    pid_t pid = -1;
    int out = -1;
    int listening = -1;
    std::string said;

    windows_bbs(const node_dir& node, const std::vector<std::string>& options)
    {
        int pipe_fds[2];
        if (pipe2(pipe_fds, O_CLOEXEC) != 0)
            return;
        spawned::spawn_options o;
        o.program = wine_run;
        o.args = {launcher};
        o.args.insert(o.args.end(), options.begin(), options.end());
        o.args.insert(o.args.end(), {".", windows_path(windows_door)});
        o.clean_door_env = true;
        o.env = {"WINEPREFIX=" + wine_prefix, "COMSPEC"};
        o.directory = node.path();
        o.out = pipe_fds[1];
        pid = spawned::spawn(o);
        close(pipe_fds[1]);
        out = pipe_fds[0];
    }
    ~windows_bbs()
    {
        if (pid > 0 && kill(pid, SIGKILL) == 0)
            waitpid(pid, nullptr, 0);
        if (out >= 0)
            close(out);
    }
    windows_bbs(const windows_bbs&) = delete;
    windows_bbs& operator=(const windows_bbs&) = delete;

    // The port it listens on, or -1.
    int port()
    {
        if (!read_until(out, "\n", said, 0, first_wine_start_ms) || said.rfind("port ", 0) != 0)
            return -1;
        listening = std::atoi(said.c_str() + 5);
        return listening;
    }
    // The door's exit code as the launcher tells it, once both have ended; -1 otherwise.
    int exit_code()
    {
        read_until_closed(out, said);
        const int status = wait_exit(pid);
        pid = -1;
        const size_t at = said.find("exit ");
        if (at == std::string::npos)
            return -1;
        const int code = std::atoi(said.c_str() + at + 5);
        return status == code ? code : -1;
    }
};

int connect_to(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (port <= 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A connected TCP socket pair on 127.0.0.1: the door's end and the caller's.
std::pair<int, int> tcp_pair()
{
    int port = 0;
    const int listener = loopback_listener(port);
    const int caller = connect_to(port);
    const int door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    return {door, caller};
}

struct session {
    std::string bytes; // everything the caller got
    int exit_code;
};

// The caller plays `answers` to the door on Windows, started by the launcher with `options`.
session windows_session(const node_dir& node,
                        const std::vector<typed>& answers,
                        const std::vector<std::string>& options = {})
{
    windows_bbs bbs(node, options);
    const int caller = connect_to(bbs.port());
    EXPECT_GE(caller, 0) << "the launcher took no caller: " << bbs.said;
    session s{caller >= 0 ? play_caller(caller, answers) : "", -1};
    if (caller >= 0)
        close(caller);
    s.exit_code = bbs.exit_code();
    // Nothing from the door for the sysop came between.
    EXPECT_EQ(bbs.said, "port " + std::to_string(bbs.listening) + "\nexit " +
                            std::to_string(s.exit_code) + "\n");
    return s;
}

// The same on POSIX: the same DOOR32.SYS naming descriptor 5, a TCP socket.
session posix_session(const node_dir& node, const std::vector<typed>& answers, int minutes = 45)
{
    node.put("DOOR32.SYS", door32_sys(2, "5", minutes));
    const auto [door_end, caller] = tcp_pair();
    door_process door = start_door(node, {}, {{door_end, 5}});
    close(door_end);
    session s{play_caller(caller, answers), -1};
    close(caller);
    s.exit_code = door.wait();
    EXPECT_EQ(door.out(), "");
    std::remove(node.file("DOOR32.SYS").c_str());
    return s;
}

// What the DOOR32.SYS the launcher wrote says on line 2.
std::string handle_written(const node_dir& node)
{
    const std::string file = node.get("DOOR32.SYS");
    const size_t start = file.find("\r\n") + 2;
    return file.substr(start, file.find("\r\n", start) - start);
}

} // namespace

TEST(e2e_windows_bbs, a_paged_search_over_the_inherited_socket_gives_the_caller_the_posix_bytes)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    node_dir node;
    put_board(node, games(40));
    const auto before = node.snapshot();
    const session posix = posix_session(node, telnet_client(paged_search));
    EXPECT_EQ(node.snapshot(), before);
    const session windows = windows_session(node, telnet_client(paged_search));

    EXPECT_EQ(posix.exit_code, 0);
    EXPECT_EQ(windows.exit_code, 0);
    EXPECT_NE(posix.bytes.find("\xff\xff"
                               "PLAYER 3"),
              std::string::npos);
    for (int i = 1; i <= 40; ++i)
        EXPECT_NE(posix.bytes.find("GAME" + std::to_string(i) + ".ZIP "), std::string::npos) << i;
    EXPECT_NE(posix.bytes.find("Total matches found: \x1b[33m40"), std::string::npos);
    // The door let go of its handle alone: the BBS still has the caller.
    EXPECT_EQ(windows.bytes, posix.bytes + back_at_the_bbs);
    // Only DOOR32.SYS is new, and the door left it as the BBS wrote it.
    auto after = before;
    after["DOOR32.SYS"] = node.snapshot()["DOOR32.SYS"];
    EXPECT_EQ(node.snapshot(), after);
    EXPECT_EQ(node.get("DOOR32.SYS"), door32_sys(2, handle_written(node)));
    EXPECT_NE(handle_written(node), "-1");
}

TEST(e2e_windows_bbs, a_caller_gone_in_the_middle_of_a_listing_ends_with_1_and_the_drop_file_written_back)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    const struct {
        const char* name;
        bool chain_txt; // the BBS wrote CHAIN.TXT too: the door reads it, and the handle from
                        // DOOR_COM2, and writes it back
    } drop_files[] = {{"DOOR32.SYS, read only", false}, {"CHAIN.TXT and the handle by %H", true}};
    for (const auto& d : drop_files) {
        // At a page prompt the door waits for a key; with pages of keys typed ahead and
        // nobody reading, it is in the middle of a send.
        for (const bool typed_ahead : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (typed_ahead ? ", mid-send" : ", at a page prompt"));
            node_dir node;
            put_board(node, games(1500));
            std::vector<std::string> options;
            if (d.chain_txt) {
                node.put("CHAIN.TXT", crlf(chain_txt_lines("PAT PLAYER", 1800)));
                options = {"--env", "DOOR_COM2=telnet:handle:%H"};
            }
            auto expected = node.snapshot();
            if (d.chain_txt)
                expected["CHAIN.TXT"].bytes = chain_txt_written("PAT PLAYER", 30);

            windows_bbs bbs(node, options);
            const int caller = connect_to(bbs.port());
            ASSERT_GE(caller, 0) << bbs.said;
            std::string got;
            ASSERT_TRUE(read_until(caller, "(\"U\" or \"D\"): ", got));
            ASSERT_TRUE(put(caller, "D"));
            ASSERT_TRUE(read_until(caller, "in the log file: ", got));
            ASSERT_TRUE(put(caller, "game\r" + std::string(typed_ahead ? 60 : 0, ' ')));
            ASSERT_TRUE(read_until(caller, page_end, got));
            if (typed_ahead)
                poll(nullptr, 0, 200); // the door goes on sending until the line is full
            close(caller);
            EXPECT_EQ(bbs.exit_code(), 1);
            EXPECT_EQ(bbs.said, "port " + std::to_string(bbs.listening) + "\nexit 1\n");
            expected["DOOR32.SYS"] = node.snapshot()["DOOR32.SYS"];
            EXPECT_EQ(node.snapshot(), expected);
            EXPECT_EQ(node.get("DOOR32.SYS"), door32_sys(2, handle_written(node)));
        }
    }
}

TEST(e2e_windows_bbs, a_caller_with_no_time_left_is_told_and_ends_with_3_as_on_posix)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    node_dir node;
    put_board(node, games(40));
    const session posix = posix_session(node, {{door_opening, client_agrees}}, 0);
    const session windows = windows_session(node, {{door_opening, client_agrees}}, {"--minutes", "0"});
    EXPECT_EQ(posix.exit_code, 3);
    EXPECT_EQ(windows.exit_code, 3);
    EXPECT_NE(posix.bytes.find("Sorry, you have used up your time for today...\n\r"),
              std::string::npos);
    EXPECT_EQ(windows.bytes, posix.bytes + back_at_the_bbs);
}

// --- a COM port ---

namespace {

// A pty pair joined by socat, as a null-modem cable: the door's end is COM`number` in the
// wine prefix, the caller holds the other. Wine's serial ports report no modem status, so
// the door's carrier is the line itself there.
class com_port {
public:
    com_port(const node_dir& node, int number)
        : device_(wine_prefix + "/dosdevices/com" + std::to_string(number))
    {
        const std::string door_end = node.root() + "/com-door";
        const std::string caller_end = node.root() + "/com-caller";
        spawn_options o;
        o.program = "/usr/bin/socat";
        o.args = {"pty,raw,echo=0,link=" + door_end, "pty,raw,echo=0,link=" + caller_end};
        socat_ = spawn(o);
        for (int waited = 0; waited < settle_timeout_ms; waited += 10) {
            if (fs::exists(door_end) && fs::exists(caller_end))
                break;
            poll(nullptr, 0, 10);
        }
        std::error_code ignored;
        fs::remove(device_, ignored);
        fs::create_symlink(door_end, device_, ignored);
        caller_ = open(caller_end.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~com_port()
    {
        if (caller_ >= 0)
            close(caller_);
        std::error_code ignored;
        fs::remove(device_, ignored);
        kill(socat_, SIGTERM);
        waitpid(socat_, nullptr, 0);
    }
    com_port(const com_port&) = delete;
    com_port& operator=(const com_port&) = delete;
    int caller() const { return caller_; }

private:
    std::string device_;
    pid_t socat_ = -1;
    int caller_ = -1;
};

// The wine prefix exists, with its dosdevices, before a COM port is put there.
void make_wine_prefix()
{
    if (fs::exists(wine_prefix + "/dosdevices"))
        return;
    spawn_options o;
    o.program = wine_run;
    o.args = {launcher};
    o.env = {"WINEPREFIX=" + wine_prefix};
    wait_exit(spawn(o), first_wine_start_ms);
}

// What the caller got on a COM port, once `wait` says the door ended, and its exit code. The
// cable's far end never closes: what came before the end is all there is.
session play_on_com_port(int fd, const std::vector<typed>& answers, const std::function<int()>& wait)
{
    session s{"", -1};
    play_answers(fd, answers, s.bytes);
    s.exit_code = wait();
    constexpr int quiet_ms = 300; // socat has passed on every byte the door wrote
    for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, quiet_ms) == 1;) {
        char bytes[4096];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0)
            break;
        s.bytes.append(bytes, static_cast<size_t>(n));
    }
    return s;
}

} // namespace

TEST(e2e_windows_com, a_paged_search_on_a_com_port_gives_the_caller_the_posix_bytes)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    make_wine_prefix();
    const struct {
        const char* name;
        bool passed; // the BBS opened the port and passed its handle (DOOR32.SYS comm type 1);
                     // else the drop file names COM5 and the door opens it
    } ways[] = {{"the door opens the COM port its drop file names", false},
                {"the BBS passes the COM port's handle", true}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        node_dir node;
        put_board(node, games(40));
        if (!w.passed)
            node.put("DORINFO1.DEF", dorinfo("COM5", "38400 BAUD,N,8,1"));
        const auto before = node.snapshot();

        std::string posix;
        int posix_code;
        {
            pty_pair pty;
            door_process door;
            if (w.passed) {
                node.put("DOOR32.SYS", door32_sys(1, "5"));
                const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
                door = start_door(node, {}, {{slave, 5}});
                close(slave);
            } else {
                door = start_door(node, {"DOOR_COM5=" + pty.slave});
            }
            posix = play_caller(pty.master, paged_search);
            posix_code = door.wait();
            EXPECT_EQ(door.out(), "");
            std::remove(node.file("DOOR32.SYS").c_str());
        }
        EXPECT_EQ(node.snapshot(), before);

        session windows;
        if (w.passed) {
            com_port com(node, 6);
            windows_bbs bbs(node, {"--serial", "COM6"});
            windows = play_on_com_port(com.caller(), paged_search, [&] { return bbs.exit_code(); });
            EXPECT_EQ(bbs.said, "exit " + std::to_string(windows.exit_code) + "\n");
            EXPECT_EQ(node.get("DOOR32.SYS"), door32_sys(1, handle_written(node)));
        } else {
            com_port com(node, 5);
            spawn_options o;
            o.program = wine_run;
            o.args = {windows_door};
            o.clean_door_env = true;
            o.env = {"WINEPREFIX=" + wine_prefix, "COMSPEC"};
            o.directory = node.path();
            const std::string out_path = node.root() + "/stdout-windows";
            o.out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const pid_t door = spawn(o);
            close(o.out);
            windows = play_on_com_port(com.caller(), paged_search, [&] { return wait_exit(door); });
            EXPECT_EQ(node.snapshot(), before); // DORINFO1.DEF is left as it was
            EXPECT_EQ(slurp(out_path), "");
        }
        EXPECT_EQ(posix_code, 0);
        EXPECT_EQ(windows.exit_code, 0);
        EXPECT_NE(posix.find("Total matches found: \x1b[33m40"), std::string::npos);
        EXPECT_EQ(windows.bytes, posix);
    }
}
