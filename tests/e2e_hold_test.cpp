// The built door against callers and hosts that would hold it: a caller who stops reading,
// a telnet caller who floods negotiations and reads nothing, a tcp: BBS that never answers,
// and hang-up signals in the first moments of the program. Whatever they do, the session
// ends with its exit code and the drop file written back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

using clock_type = std::chrono::steady_clock;

// A log of `count` games, every one a match for "game": a listing of many pages.
std::vector<std::string> many_games(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("06/01/1992 D:\\FILES\\GAMES\\GAME" + std::to_string(i) + ".ZIP - PLAYER " +
                        std::to_string(i));
    return lines;
}

// The resident memory of a process in kilobytes, or -1 when it is gone.
long resident_kb(pid_t pid)
{
    const std::string status = slurp("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// The exit code of `pid`, waiting at most `timeout`, and the most memory it held meanwhile.
struct ended {
    int code;
    std::chrono::milliseconds after;
    long peak_kb;
};

ended wait_watching(door_process& door, std::chrono::milliseconds timeout)
{
    const auto start = clock_type::now();
    long peak = 0;
    while (clock_type::now() - start < timeout) {
        int status = 0;
        if (waitpid(door.pid, &status, WNOHANG) == door.pid) {
            door.pid = -1;
            const auto after =
                std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
            return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), after, peak};
        }
        peak = std::max(peak, resident_kb(door.pid));
        poll(nullptr, 0, 50);
    }
    return {-1, timeout, peak};
}

// A DOOR.SYS with one minute left, and what the kit writes back once that minute is charged.
const std::string one_minute = short_door_sys("JOHN SMITH", "2", "2400", 1);
const std::string no_minutes_left = crlf({"John Smith", "2", "2400", "0", "G"});

// The minute is charged after 60 seconds, and the texts that cannot be sent are given up
// on within a few more.
constexpr auto time_limit_bound = std::chrono::seconds(70);

} // namespace

TEST(e2e_hold, a_caller_who_stops_reading_ends_at_the_time_limit_with_the_minute_charged)
{
    node_dir node;
    put_board(node, many_games(3000));
    node.put("DOOR.SYS", one_minute);
    pty_pair pty;
    door_process door = start_door(node, {"DOOR_COM2=" + pty.slave});
    std::string got;
    ASSERT_TRUE(read_until(pty.master, "(\"U\" or \"D\"): ", got));
    ASSERT_TRUE(put(pty.master, "D"));
    ASSERT_TRUE(read_until(pty.master, "in the log file: ", got));
    // A key for each of a hundred pages, then the caller's terminal takes nothing more: the
    // listing fills the pty long before its end.
    const auto stopped = clock_type::now();
    ASSERT_TRUE(put(pty.master, "game\r" + std::string(100, ' ')));
    const ended end = wait_watching(door, time_limit_bound + std::chrono::seconds(10));
    EXPECT_EQ(end.code, 3);
    EXPECT_LT(clock_type::now() - stopped, time_limit_bound);
    EXPECT_EQ(node.get("DOOR.SYS"), no_minutes_left);
    EXPECT_EQ(door.out(), "");
}

TEST(e2e_hold, a_telnet_caller_who_floods_negotiations_and_reads_nothing_ends_at_the_time_limit)
{
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DOOR.SYS", one_minute);
    socket_pair line;
    door_process door = start_door(node, {"DOOR_COM2=telnet:fd:3"}, {{line.near, 3}});
    line.close_near();
    std::string got;
    ASSERT_TRUE(read_until(line.far, "(\"U\" or \"D\"): ", got));
    const long resident_before = resident_kb(door.pid);
    // DO ECHO, DONT ECHO: each pair asks for an answer, which the caller never reads.
    std::string flood;
    while (flood.size() < 65536)
        flood += "\xff\xfd\x01\xff\xfe\x01";
    std::atomic<bool> done{false};
    std::atomic<size_t> sent{0};
    std::thread caller([&] {
        size_t at = 0;
        while (!done) {
            pollfd p{line.far, POLLOUT, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n =
                send(line.far, flood.data() + at, flood.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (n > 0) {
                at = (at + static_cast<size_t>(n)) % flood.size();
                sent += static_cast<size_t>(n);
            }
        }
    });
    const auto started = clock_type::now();
    const ended end = wait_watching(door, time_limit_bound + std::chrono::seconds(10));
    done = true;
    caller.join();
    EXPECT_EQ(end.code, 3);
    EXPECT_LT(clock_type::now() - started, time_limit_bound);
    EXPECT_EQ(node.get("DOOR.SYS"), no_minutes_left);
    // The answers waiting for a caller who reads none stay few: the door read little more
    // than its own buffers and the socket's hold.
    EXPECT_LT(end.peak_kb - resident_before, 16 * 1024);
    EXPECT_LT(sent.load(), size_t{16} << 20);
}

namespace {

// A BBS that never answers: a listener whose queue is full, so that a new connection's
// handshake is never answered.
struct silent_bbs {
    int listener = -1;
    std::vector<int> queued;
    int port = 0;
    silent_bbs()
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 0);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            queued.push_back(fd);
        }
        poll(nullptr, 0, 200); // the handshakes that can complete have
    }
    ~silent_bbs()
    {
        for (int fd : queued)
            close(fd);
        close(listener);
    }
};

} // namespace

TEST(e2e_hold, a_tcp_bbs_that_never_answers_is_given_up_on_and_the_sysop_told_where_and_why)
{
    silent_bbs bbs;
    node_dir node;
    put_board(node, chess_downloads);
    node.put("DOOR.SYS", short_door_sys());
    const auto before = node.snapshot();
    const std::string where = "127.0.0.1:" + std::to_string(bbs.port);
    const auto started = clock_type::now();
    door_process door = start_door(node, {"DOOR_COM2=tcp:" + where});
    EXPECT_EQ(door.wait(), 0);
    const auto took = clock_type::now() - started;
    EXPECT_GE(took, std::chrono::seconds(9));
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_EQ(door.out(),
              "DoorKit: tcp:" + where + ": no connection to 127.0.0.1 port " +
                  std::to_string(bbs.port) + ": Connection timed out.\n" +
                  "Critical Error [DoorKit]: Fossil driver not installed.\n\n" +
                  "DoorKit: COM2 is tcp:" + where + ": no connection to 127.0.0.1 port " +
                  std::to_string(bbs.port) + ": Connection timed out.\n");
    EXPECT_EQ(node.snapshot(), before);
}

namespace {

const int hang_up_signals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

// Whether every one of the hang-up signals has a handler in `pid`.
bool handlers_in_place(pid_t pid)
{
    const std::string status = slurp("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigCgt:");
    if (at == std::string::npos)
        return false;
    const unsigned long long caught = std::strtoull(status.c_str() + at + 7, nullptr, 16);
    for (int sig : hang_up_signals)
        if ((caught & (1ull << (sig - 1))) == 0)
            return false;
    return true;
}

struct early_case {
    const char* name;
    std::string file, bytes, written_back;
    std::string line; // DOOR_COM2, or empty for a local session
};

std::vector<early_case> early_cases(const std::string& slave)
{
    return {
        {"remote, DOOR.SYS",
         "DOOR.SYS",
         short_door_sys(),
         crlf({"John Smith", "2", "2400", "45", "G"}),
         "DOOR_COM2=" + slave},
        {"local, CHAIN.TXT",
         "CHAIN.TXT",
         crlf(chain_txt_lines("JOHN SMITH", 2700, "KB")),
         chain_txt_written("JOHN SMITH", 45, "KB"),
         ""},
    };
}

} // namespace

TEST(e2e_hold, a_hang_up_signal_the_moment_the_door_can_take_one_ends_it_with_1_and_the_write_back)
{
    // Sent as soon as the handlers show, before the door has read anything.
    for (int run = 0; run < 5; ++run) {
        for (int sig : hang_up_signals) {
            pty_pair pty;
            for (const early_case& c : early_cases(pty.slave)) {
                SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(sig) + ", run " +
                             std::to_string(run));
                node_dir node;
                put_board(node, chess_downloads);
                node.put(c.file, c.bytes);
                door_process door = start_door(
                    node, c.line.empty() ? std::vector<std::string>{} : std::vector{c.line});
                const auto started = clock_type::now();
                while (!handlers_in_place(door.pid) &&
                       clock_type::now() - started < std::chrono::seconds(5)) {
                }
                ASSERT_TRUE(handlers_in_place(door.pid));
                kill(door.pid, sig);
                EXPECT_EQ(door.wait(), 1);
                EXPECT_EQ(node.get(c.file), c.written_back);
            }
        }
    }
}

TEST(e2e_hold, a_hang_up_signal_pending_at_the_start_ends_the_door_with_1_and_the_write_back)
{
    // A BBS that starts the door with the signals blocked, and hangs up at once: the signal
    // waits in the new program and must still be heard.
    for (int sig : hang_up_signals) {
        pty_pair pty;
        for (const early_case& c : early_cases(pty.slave)) {
            SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(sig));
            node_dir node;
            put_board(node, chess_downloads);
            node.put(c.file, c.bytes);
            sigset_t blocked, old;
            sigemptyset(&blocked);
            for (int s : hang_up_signals)
                sigaddset(&blocked, s);
            pthread_sigmask(SIG_BLOCK, &blocked, &old);
            door_process door =
                start_door(node, c.line.empty() ? std::vector<std::string>{} : std::vector{c.line});
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            kill(door.pid, sig);
            EXPECT_EQ(door.wait(), 1);
            EXPECT_EQ(node.get(c.file), c.written_back);
        }
    }
}
