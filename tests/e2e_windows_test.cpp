// The Windows build's vok_door.exe under wine against the POSIX vok_door: the same caller on
// a TCP line (telnet), the same search, the same bytes. Skipped where the Windows build is
// not there (make test builds it first).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/spawned.h"

namespace fs = std::filesystem;

namespace {

const std::string windows_door = std::string(SOURCE_DIR) + "/build-windows/app/vok_door.exe";

// A board whose DORINFO1.DEF puts the caller on COM1 at 38400 bps.
fs::path remote_board(const std::string& name)
{
    const fs::path board = fs::temp_directory_path() / (name + std::to_string(getpid()));
    fs::remove_all(board);
    fs::copy(std::string(SOURCE_DIR) + "/examples/bbs", board);
    std::string dorinfo = spawned::slurp((board / "DORINFO1.DEF").string());
    const size_t at = dorinfo.find("COM0\r\n0 BAUD");
    EXPECT_NE(at, std::string::npos);
    dorinfo.replace(at, 12, "COM1\r\n38400 BAUD");
    std::ofstream(board / "DORINFO1.DEF", std::ios::binary) << dorinfo;
    return board;
}

struct session {
    std::string bytes; // everything the caller got
    int exit_code;
};

// The door connects to the caller as a BBS that cannot pass a socket has it do; the caller
// answers D, searches for "smith" and leaves the listing at its end.
session run_search(const std::string& program, const std::vector<std::string>& args,
               const std::string& name)
{
    const fs::path board = remote_board(name);
    int port = 0;
    const int listener = spawned::loopback_listener(port);
    const std::string where = "127.0.0.1:" + std::to_string(port);

    spawned::spawn_options o;
    o.program = program;
    o.args = args;
    o.clean_door_env = true;
    o.env = {"DOOR_COM1=telnet:tcp:" + where, "DOOR_CONSOLE=none",
             "WINEPREFIX=" + std::string(SOURCE_DIR) + "/build-windows/wine"};
    o.directory = board.string();
    const pid_t door = spawned::spawn(o);

    session s{};
    pollfd p{listener, POLLIN, 0};
    // The first wine start in a fresh prefix takes its time.
    EXPECT_EQ(poll(&p, 1, 120'000), 1) << "the door never connected";
    const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    EXPECT_TRUE(spawned::read_until(caller, "(\"U\" or \"D\"): ", s.bytes));
    spawned::put(caller, "D");
    EXPECT_TRUE(spawned::read_until(caller, "search for in the log file: ", s.bytes));
    spawned::put(caller, "smith\r");
    EXPECT_TRUE(spawned::read_until(caller, "Press any key to continue...", s.bytes));
    spawned::put(caller, " ");
    EXPECT_TRUE(spawned::read_until_closed(caller, s.bytes, 60'000));
    close(caller);
    s.exit_code = spawned::wait_exit(door, 60'000);
    fs::remove_all(board);
    return s;
}

} // namespace

TEST(e2e_windows, a_search_over_telnet_gives_the_caller_the_same_bytes_as_on_posix)
{
    if (!fs::exists(windows_door))
        GTEST_SKIP() << "no Windows build: make windows";
    const session posix = run_search(VOK_DOOR, {}, "vok_posix_");
    const session windows =
        run_search(std::string(SOURCE_DIR) + "/scripts/wine-run", {windows_door}, "vok_windows_");
    EXPECT_EQ(posix.exit_code, 0);
    EXPECT_EQ(windows.exit_code, 0);
    EXPECT_NE(posix.bytes.find("JOHN SMITH"), std::string::npos);
    EXPECT_EQ(windows.bytes, posix.bytes);
}
