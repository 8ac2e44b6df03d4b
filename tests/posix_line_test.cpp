// The FOSSIL driver over real descriptors: socket pairs, a pty pair and a TCP connection,
// with the far side held by the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/fossil.h"
#include "platform/fossil_terminal.h"
#include "platform/posix/line.h"
#include "platform/wait.h"
#include "tests/saved_environment.h"
#include "tests/spawned.h"

using namespace doorkit;

namespace {

// What the far side reads: `count` bytes, or what came before the timeout. Sends are
// gathered for a few milliseconds; a pause writes out what waits, as one does in a door.
std::string read_far(int fd, size_t count)
{
    wait_ticks(0);
    return spawned::read_some(fd, count);
}

void write_far(int fd, const std::string& bytes)
{
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void transmit(int8_t port, const std::string& bytes)
{
    ASSERT_EQ(fossil_transmit(port, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              bytes.size());
}

// What the door receives: `count` bytes, waiting between polls as the kit does.
std::string receive(int8_t port, size_t count)
{
    std::string got;
    for (int polls = 0; got.size() < count && polls < 200; ++polls) {
        while (got.size() < count && fossil_status(port).data_waiting)
            got.push_back(static_cast<char>(fossil_receive(port)));
        if (got.size() < count)
            wait_for_input(2);
    }
    return got;
}

// The carrier the driver reports once it has looked at the line: the look comes within a
// millisecond or so, later on a loaded machine, so the test waits for the value it expects
// (for as long as any test waits) and returns what it saw last.
bool carrier(int8_t port, bool expected)
{
    bool seen = !expected;
    for (int waited = 0; waited < spawned::settle_timeout_ms && seen != expected; ++waited) {
        usleep(1000);
        seen = fossil_status(port).carrier;
    }
    return seen;
}

void set_port(int8_t port, const std::string& value)
{
    setenv(("DOOR_COM" + std::to_string(port + 1)).c_str(), value.c_str(), 1);
}

struct socket_pair {
    int door = -1, far = -1;
    socket_pair()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            door = fds[0];
            far = fds[1];
        }
    }
    ~socket_pair()
    {
        if (far >= 0)
            close(far);
    }
};

struct pty_pair {
    int master = -1;
    std::string slave;
    pty_pair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
    }
    ~pty_pair()
    {
        if (master >= 0)
            close(master);
    }
};

// Each test names its ports in DOOR_COMn; none of them is left for the tests after it.
class posix_line : public testing::Test {
    saved_environment environment_;
};

} // namespace

TEST_F(posix_line, a_passed_socket_carries_bytes_both_ways_until_the_far_side_closes)
{
    socket_pair pair;
    set_port(2, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(2));
    fossil_set_speed(2, 2400);
    transmit(2, "hi\xff\r\n");
    EXPECT_TRUE(carrier(2, true)); // a status call writes out what was transmitted
    EXPECT_EQ(read_far(pair.far, 5), "hi\xff\r\n");
    write_far(pair.far, "abc");
    EXPECT_EQ(receive(2, 3), "abc");
    EXPECT_FALSE(fossil_status(2).data_waiting);
    close(pair.far);
    pair.far = -1;
    EXPECT_FALSE(carrier(2, false));
    fossil_deinitialise(2);
}

TEST_F(posix_line, release_closes_only_the_doors_descriptor)
{
    socket_pair pair;
    const int bbs_copy = dup(pair.door);
    set_port(3, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(3));
    transmit(3, "bye");
    fossil_deinitialise(3);
    EXPECT_EQ(read_far(pair.far, 3), "bye"); // written out before the release
    EXPECT_EQ(fcntl(pair.door, F_GETFD), -1);
    write_far(bbs_copy, "still here"); // the connection itself stays up for the BBS
    EXPECT_EQ(read_far(pair.far, 10), "still here");
    close(bbs_copy);
}

TEST_F(posix_line, hanging_up_a_socket_shuts_the_connection_down)
{
    socket_pair pair;
    set_port(4, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(4));
    transmit(4, "x");
    fossil_lower_dtr(4);
    EXPECT_EQ(read_far(pair.far, 2), "x"); // then the end of the connection
    EXPECT_FALSE(carrier(4, false));
    fossil_deinitialise(4);
}

TEST_F(posix_line, a_telnet_line_filters_the_callers_commands_and_doubles_0xff)
{
    socket_pair pair;
    set_port(5, "telnet:fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(5));
    // WILL ECHO, WILL SGA, DO TTYPE and DO NAWS at once.
    EXPECT_EQ(read_far(pair.far, 12), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18\xff\xfd\x1f");
    write_far(pair.far,
              std::string("\xff\xfd\x01"
                          "a\r\n"
                          "\xff\xff"
                          "b\r",
                          10));
    write_far(pair.far, std::string("\0c", 2));
    // CR LF and CR NUL come as they were sent: the kit folds them on every kind of line.
    EXPECT_EQ(receive(5, 6),
              "a\r\n\xff"
              "b\r");
    EXPECT_EQ(receive(5, 2), std::string("\0c", 2));
    // The DO ECHO agreed to the offer: it gets no answer, only the door's text follows.
    transmit(5,
             "\xff"
             "z");
    EXPECT_TRUE(carrier(5, true));
    EXPECT_EQ(read_far(pair.far, 3),
              "\xff\xff"
              "z");
    fossil_deinitialise(5);
}

TEST_F(posix_line, a_pty_device_is_raw_at_the_line_speed_and_loses_carrier_when_the_far_side_closes)
{
    pty_pair pty;
    ASSERT_FALSE(pty.slave.empty());
    set_port(1, pty.slave);
    ASSERT_TRUE(fossil_initialise(1));
    const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    const struct {
        uint32_t bits_per_second;
        speed_t speed;
    } rates[] = {{300, B300},
                 {600, B600},
                 {1200, B1200},
                 {2400, B2400},
                 {4800, B4800},
                 {9600, B9600},
                 {19200, B19200},
                 {38400, B38400}};
    termios settings{};
    for (const auto& rate : rates) {
        fossil_set_speed(1, rate.bits_per_second);
        ASSERT_EQ(tcgetattr(slave, &settings), 0);
        EXPECT_EQ(cfgetospeed(&settings), rate.speed) << rate.bits_per_second;
    }
    close(slave);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);

    transmit(1, "\xff\n");
    EXPECT_TRUE(carrier(1, true));
    EXPECT_EQ(read_far(pty.master, 2), "\xff\n"); // raw: no doubling, no CR added
    write_far(pty.master, "D\r");
    EXPECT_EQ(receive(1, 2), "D\r");
    close(pty.master);
    pty.master = -1;
    EXPECT_FALSE(carrier(1, false));
    fossil_deinitialise(1);
}

TEST_F(posix_line, a_tcp_line_connects_to_a_bbs_that_waits)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    set_port(6, "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    ASSERT_TRUE(fossil_initialise(6));
    const int far = accept(listener, nullptr, nullptr);
    ASSERT_GE(far, 0);
    transmit(6, "hello");
    EXPECT_TRUE(carrier(6, true));
    EXPECT_EQ(read_far(far, 5), "hello");
    write_far(far, "U");
    EXPECT_EQ(receive(6, 1), "U");
    close(far);
    EXPECT_FALSE(carrier(6, false));
    fossil_deinitialise(6);
    close(listener);
}

TEST_F(posix_line, a_line_that_cannot_be_opened_fails_the_initialise_call)
{
    char file_name[] = "/tmp/posix_line_XXXXXX";
    const int file = mkstemp(file_name);
    // A port that refuses connections: bound, then closed again.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    const std::string values[] = {
        "/dev/no-such-tty",
        file_name, // a file, not a tty
        "fd:987",  // not open
        "fd:x1",
        "telnet:/dev/no-such-tty",
        "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port)),
        "tcp:nohostport",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        set_port(7, value);
        EXPECT_FALSE(fossil_initialise(7));
        EXPECT_FALSE(fossil_status(7).carrier); // no line, no carrier
    }
    close(file);
    unlink(file_name);
}

TEST_F(posix_line, port_minus_one_is_com0)
{
    socket_pair pair;
    unsetenv("DOOR_COM1");
    setenv("DOOR_COM0", ("fd:" + std::to_string(pair.door)).c_str(), 1);
    ASSERT_TRUE(fossil_initialise(-1));
    transmit(-1, "0");
    EXPECT_TRUE(carrier(-1, true));
    EXPECT_EQ(read_far(pair.far, 1), "0");
    fossil_deinitialise(-1);
}

TEST_F(posix_line, the_wait_ends_when_a_byte_arrives_and_leaves_it_for_the_poll)
{
    socket_pair pair;
    set_port(8, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(8));
    std::thread far([&] {
        poll(nullptr, 0, 100);
        write_far(pair.far, "k");
    });
    const auto before = std::chrono::steady_clock::now();
    wait_for_input(18 * 20);
    // Twenty seconds' deadline: a wait that ended in half of it ended because of the byte.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    far.join();
    ASSERT_TRUE(fossil_status(8).data_waiting);
    EXPECT_EQ(fossil_receive(8), 'k');
    EXPECT_FALSE(fossil_status(8).data_waiting);

    // A purge throws away what has arrived, read or not.
    write_far(pair.far, "junk");
    wait_for_input(18 * 20);
    fossil_purge_input(8);
    EXPECT_FALSE(fossil_status(8).data_waiting);
    fossil_deinitialise(8);
}

TEST_F(posix_line, a_line_offered_by_the_drop_file_is_used_unless_the_sysop_set_the_port)
{
    socket_pair offered, configured;
    // Port 8 (COM9): nothing set, so the offered telnet socket is the line.
    unsetenv("DOOR_COM9");
    fossil_offer_line(8, fossil_line_telnet, offered.door);
    ASSERT_TRUE(fossil_initialise(8));
    transmit(8, "\xff");
    EXPECT_TRUE(carrier(8, true));
    EXPECT_EQ(read_far(offered.far, 14),
              "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18\xff\xfd\x1f\xff\xff"); // telnet, as offered
    fossil_deinitialise(8);

    // Port 7 (COM8): the sysop's setting wins over the offer.
    socket_pair ignored;
    set_port(7, "fd:" + std::to_string(configured.door));
    fossil_offer_line(7, fossil_line_serial, ignored.door);
    ASSERT_TRUE(fossil_initialise(7));
    transmit(7, "s");
    EXPECT_TRUE(carrier(7, true));
    EXPECT_EQ(read_far(configured.far, 1), "s");
    fossil_deinitialise(7);
}

TEST_F(posix_line, a_pty_device_takes_any_speed_as_the_nearest_it_has)
{
    pty_pair pty;
    ASSERT_FALSE(pty.slave.empty());
    set_port(2, pty.slave);
    ASSERT_TRUE(fossil_initialise(2));
    const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    const struct {
        uint32_t speed;
        speed_t set;
    } cases[] = {
        {57600, B57600},
        {115200, B115200},
        {110, B110},
        {12000, B9600},
        {16800, B19200},
        {33600, B38400},
        // Halfway between two: the faster, as the rate codes set 14400 as 19200.
        {28800, B38400},
        {7200, B9600},
        {4294967295u, B4000000},
    };
    termios settings{};
    for (const auto& c : cases) {
        fossil_set_speed(2, c.speed);
        ASSERT_EQ(tcgetattr(slave, &settings), 0);
        EXPECT_EQ(cfgetospeed(&settings), c.set) << c.speed;
        EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    }
    close(slave);
    fossil_deinitialise(2);
}

TEST_F(posix_line, a_socket_line_keeps_going_whatever_speed_is_set)
{
    socket_pair pair;
    set_port(3, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(3));
    fossil_set_speed(3, 57600);
    fossil_set_speed(3, 2400);
    transmit(3, "ok");
    EXPECT_TRUE(carrier(3, true));
    EXPECT_EQ(read_far(pair.far, 2), "ok");
    fossil_deinitialise(3);
}

TEST_F(posix_line, an_offered_socket_that_names_no_descriptor_is_no_line_unless_the_sysop_set_one)
{
    // COM7 and COM6: nothing set; the offer names no open descriptor, and /dev/ttyS6 is never
    // tried in its place.
    unsetenv("DOOR_COM7");
    fossil_offer_line(6, fossil_line_telnet, -1);
    EXPECT_FALSE(fossil_initialise(6));
    EXPECT_FALSE(fossil_status(6).carrier);
    unsetenv("DOOR_COM6");
    fossil_offer_line(5, fossil_line_telnet, 987);
    EXPECT_FALSE(fossil_initialise(5));

    // With the port set, the setting is the line.
    socket_pair configured;
    set_port(6, "fd:" + std::to_string(configured.door));
    ASSERT_TRUE(fossil_initialise(6));
    transmit(6, "k");
    EXPECT_EQ(read_far(configured.far, 1), "k");
    fossil_deinitialise(6);
}

TEST_F(posix_line, a_far_side_that_takes_nothing_gets_no_room_and_never_holds_the_door)
{
    pty_pair pty;
    ASSERT_FALSE(pty.slave.empty());
    set_port(1, pty.slave);
    ASSERT_TRUE(fossil_initialise(1));
    // Transmit as the kit does, while the driver says there is room: every call returns,
    // and once the pty is full the driver says there is none.
    size_t sent = 0;
    const uint8_t x = 'x';
    fossil_line_status status = fossil_status(1);
    for (int i = 0; i < 10'000'000 && status.room; ++i) {
        sent += fossil_transmit(1, &x, 1);
        status = fossil_status(1);
    }
    EXPECT_FALSE(status.room) << sent;
    EXPECT_TRUE(status.carrier);
    wait_for_input(2); // the wait returns too: a line without room is nothing to wait on
    // A caller who never takes a byte again holds the release no longer than a couple of
    // seconds.
    const auto before = std::chrono::steady_clock::now();
    fossil_deinitialise(1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
}

TEST_F(posix_line, a_line_without_room_has_room_again_once_the_far_side_reads)
{
    socket_pair pair;
    set_port(2, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(2));
    std::string sent;
    for (auto next = uint8_t{'a'}; fossil_transmit(2, &next, 1) == 1;
         next = static_cast<uint8_t>('a' + sent.size() % 26))
        sent.push_back(static_cast<char>(next));
    std::string got;
    std::thread far([&] { got = spawned::read_some(pair.far, sent.size()); });
    // The wait ends when the far side has made room, well before its deadline.
    const auto before = std::chrono::steady_clock::now();
    wait_for_input(18 * 20);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_TRUE(fossil_status(2).room);
    wait_ticks(0);
    far.join();
    EXPECT_EQ(got, sent); // nothing lost, nothing out of order
    fossil_deinitialise(2);
}

TEST_F(posix_line, a_block_is_taken_as_far_as_there_is_room_and_never_waits)
{
    const struct {
        const char* prefix;
        bool telnet;        // an FFh goes out twice
        std::string offers; // what the line sends of its own when it opens
    } lines[] = {{"fd:", false, ""},
                 {"telnet:fd:", true, "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18\xff\xfd\x1f"}};
    for (const auto& kind : lines) {
        SCOPED_TRACE(kind.prefix);
        socket_pair pair;
        set_port(3, kind.prefix + std::to_string(pair.door));
        ASSERT_TRUE(fossil_initialise(3));
        std::string block(100, 'x');
        block += '\xff';
        const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
        // The far side reads nothing: blocks are taken whole until the buffer is full, then
        // in part, then not at all, and no call waits.
        std::string expected = kind.offers;
        size_t last = 0;
        const auto before = std::chrono::steady_clock::now();
        for (int i = 0; i < 100'000; ++i) {
            last = fossil_transmit(3, bytes, block.size());
            for (size_t k = 0; k < last; ++k) {
                expected += block[k];
                if (kind.telnet && static_cast<uint8_t>(block[k]) == 0xFF)
                    expected += block[k];
            }
            if (last == 0)
                break;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
        EXPECT_EQ(last, 0);
        EXPECT_FALSE(fossil_status(3).room);
        ASSERT_GT(expected.size(), kind.offers.size());
        // Every byte taken reaches the far side once it reads, in order.
        std::string got;
        std::thread far([&] { got = spawned::read_some(pair.far, expected.size()); });
        wait_ticks(0);
        while (fossil_status(3).data_waiting)
            fossil_receive(3);
        fossil_deinitialise(3);
        far.join();
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected)
            << "the bytes differ from byte "
            << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
                   got.begin();
    }
}

TEST_F(posix_line, bytes_go_out_while_the_door_does_not_call_the_driver)
{
    socket_pair pair;
    set_port(3, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(3));
    const std::string text = "a row, then a long computation";
    ASSERT_EQ(fossil_transmit(3,
                              reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<uint16_t>(text.size())),
              text.size());
    // No call reaches the driver until the far side has the text.
    EXPECT_EQ(spawned::read_some(pair.far, text.size()), text);
    fossil_deinitialise(3);
}

TEST_F(posix_line, a_wait_of_no_time_writes_what_waits_at_once)
{
    // What door_send_now stands on: the prompt is with the caller before the door works on.
    socket_pair pair;
    set_port(3, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(3));
    const std::string prompt = " to Quit, any other key to continue...";
    transmit(3, prompt);
    wait_for_input(0);
    char bytes[256];
    const ssize_t n = recv(pair.far, bytes, sizeof bytes, MSG_DONTWAIT);
    EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0), prompt);
    fossil_deinitialise(3);
}

namespace {
bool in_forked_child = false;
} // namespace

// LeakSanitizer's check at a forked child's end would wait for an allocator lock that another
// thread of the parent held at the fork; what the child leaks is the parent's anyway.
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() { return in_forked_child ? 1 : 0; }

TEST_F(posix_line, a_child_forked_while_the_lines_are_locked_can_still_end)
{
    socket_pair pair;
    set_port(3, "fd:" + std::to_string(pair.door));
    ASSERT_TRUE(fossil_initialise(3));
    transmit(3, "parent");
    pid_t child = -1;
    {
        // The fork comes while the lines are locked, as when the sender writes: the child has
        // neither the sender nor anyone to unlock them.
        const std::lock_guard<std::mutex> locked(lines_mutex);
        child = fork();
        if (child == 0) {
            in_forked_child = true;
            std::exit(7); // the program's end stops the sender it does not have
        }
    }
    EXPECT_EQ(spawned::wait_exit(child), 7);
    fossil_deinitialise(3);
}

TEST_F(posix_line, a_telnet_flood_is_looked_at_a_bounded_amount_at_a_time)
{
    const struct {
        const char* name;
        std::string unit;
    } floods[] = {
        {"NOP, which asks for nothing", "\xff\xf1"},
        {"DO and DONT ECHO, which ask for answers", "\xff\xfd\x01\xff\xfe\x01"},
    };
    for (const auto& f : floods) {
        SCOPED_TRACE(f.name);
        socket_pair pair;
        set_port(5, "telnet:fd:" + std::to_string(pair.door));
        ASSERT_TRUE(fossil_initialise(5));
        std::string flood;
        while (flood.size() < 65536)
            flood += f.unit;
        std::atomic<bool> done{false};
        size_t answers = 0;
        // Floods for a second and a half without reading, then reads what came back.
        std::thread caller([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            size_t at = 0;
            while (std::chrono::steady_clock::now() < until) {
                const ssize_t n = send(
                    pair.far, flood.data() + at, flood.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0)
                    at = (at + static_cast<size_t>(n)) % flood.size();
                else
                    poll(nullptr, 0, 1);
            }
            char bytes[65536];
            while (!done) {
                const ssize_t n = recv(pair.far, bytes, sizeof bytes, MSG_DONTWAIT);
                if (n > 0)
                    answers += static_cast<size_t>(n);
                else
                    poll(nullptr, 0, 1);
            }
        });
        std::chrono::steady_clock::duration longest{};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            const auto before = std::chrono::steady_clock::now();
            const fossil_line_status status = fossil_status(5);
            longest = std::max(longest, std::chrono::steady_clock::now() - before);
            EXPECT_FALSE(status.data_waiting); // commands are no input
            wait_for_input(1);
        }
        done = true;
        caller.join();
        EXPECT_LT(longest, std::chrono::milliseconds(200));
        // The answers never queued beyond what the line holds back and the socket takes.
        EXPECT_LT(answers, size_t{4} << 20);
        fossil_deinitialise(5);
    }
}

TEST_F(posix_line, a_pty_tells_the_size_it_was_set_to_and_a_telnet_line_what_its_client_said)
{
    pty_pair pty;
    ASSERT_FALSE(pty.slave.empty());
    set_port(1, pty.slave);
    ASSERT_TRUE(fossil_initialise(1));
    fossil_terminal_info info{};
    EXPECT_FALSE(fossil_terminal(1, info)); // a pty nobody sized
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
    ASSERT_TRUE(fossil_terminal(1, info));
    EXPECT_EQ(info.columns, 100);
    EXPECT_EQ(info.rows, 30);
    EXPECT_FALSE(info.answers_open);
    size.ws_col = 132; // the caller's window grew
    ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
    ASSERT_TRUE(fossil_terminal(1, info));
    EXPECT_EQ(info.columns, 132);
    fossil_deinitialise(1);

    socket_pair raw, telnet;
    set_port(2, "fd:" + std::to_string(raw.door));
    ASSERT_TRUE(fossil_initialise(2));
    EXPECT_FALSE(fossil_terminal(2, info)); // a socket has no size
    fossil_deinitialise(2);

    set_port(3, "telnet:fd:" + std::to_string(telnet.door));
    ASSERT_TRUE(fossil_initialise(3));
    ASSERT_TRUE(fossil_terminal(3, info));
    EXPECT_TRUE(info.answers_open);
    // WILL TTYPE, WILL NAWS, the size 80 x 25, then the name the door asked for.
    const char answers[] = "\xff\xfb\x18\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"
                           "\xff\xfa\x18\x00"
                           "ansi-bbs\xff\xf0";
    write_far(telnet.far, std::string(answers, sizeof answers - 1));
    for (int i = 0; i < 100 && info.answers_open; ++i) {
        poll(nullptr, 0, 10);
        ASSERT_TRUE(fossil_terminal(3, info));
    }
    EXPECT_STREQ(info.type, "ansi-bbs");
    EXPECT_EQ(info.columns, 80);
    EXPECT_EQ(info.rows, 25);
    fossil_deinitialise(3);
}
