// The FOSSIL driver on POSIX: the caller's line is a serial tty or pty, standard input and
// output, an inherited descriptor or a TCP connection, raw or speaking telnet, as the
// DOOR_COM<n> variable of the port says.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/fossil.h"
#include "platform/posix/line_value.h"
#include "platform/posix/posix.h"
#include "platform/posix/telnet_filter.h"

extern char** environ;

namespace {

constexpr int lowest_port = -1;      // COM0
constexpr int port_count = 10;       // COM0 to COM9
constexpr size_t input_size = 4096;  // bytes read from the line and not yet received
// Bytes transmitted before they are written in one go; with this many waiting the driver
// reports no room, and a telnet line reads no more negotiations until its answers have gone.
constexpr size_t output_limit = 16384;
// A poll runs before and after every send. Between two of them a byte waits at most this
// long before it is written, and the line is looked at for new input at most this often:
// the bytes and their order are the same, a listing just costs few system calls.
constexpr int64_t output_delay_us = 5000;
constexpr int64_t input_check_us = 1000;
constexpr size_t purge_limit = 65536; // most bytes a purge reads away, so a flood cannot hold it
// How long the line waits for a caller who takes no byte at all before it drops what waits
// (at hang-up, release and the program's end): a caller who stops reading cannot hold it.
constexpr int64_t drain_us = 2'000'000;
constexpr int connect_timeout_ms = 10'000; // a tcp: line that never answers

struct line {
    bool open;
    line_kind kind;
    int in_fd, out_fd;    // the same descriptor, except for stdio
    bool modem_lines;     // the tty answers TIOCMGET: carrier is DCD, hang-up is DTR
    bool restore_tty;     // `saved` is put back at release (a tty that belongs to the BBS)
    termios saved;
    bool broken;          // end of file or a broken connection: the carrier is gone for good
    bool hung_up;         // DTR was lowered or the connection shut down
    std::unique_ptr<telnet_filter> telnet; // null on a raw line
    uint8_t input[input_size];
    size_t input_start, input_count; // the ring of received bytes
    std::string output;   // transmitted, not yet written; at most about output_limit
    int64_t output_since_us; // when the oldest byte of `output` was transmitted
    int64_t progress_us;     // when the far side last took a byte, or nothing waited for it
    bool held;               // the driver said it had no room, and has not said otherwise since
    int8_t out_socket;       // 0 not known yet, 1 a socket, -1 not
    int64_t checked_us;      // when the line was last looked at for input and carrier
    bool carrier_seen;       // what that look found
};

line lines[port_count];
bool any_opened = false;
char described[port_count][160]; // what fossil_describe_line tells of each port; "" nothing
char open_failure[128]; // why the last line could not be opened, where errno cannot say

// What a caller information file named for each port (DOOR32.SYS passes the descriptor of
// the caller's connection): used when the sysop set no DOOR_COM variable for the port.
struct offer {
    bool made;
    fossil_line_kind kind;
    int handle; // as the file gave it: below 0, or a descriptor not open, names none
};
offer offered[port_count];

volatile sig_atomic_t hangup_signalled = 0; // SIGHUP, SIGTERM, SIGINT or SIGQUIT: the caller is gone
int hangup_pipe[2] = {-1, -1};              // written by the handler so poll wakes up

line* port_line(int16_t port)
{
    const int index = port - lowest_port;
    if (index < 0 || index >= port_count)
        return nullptr;
    return &lines[index];
}

void on_hangup(int)
{
    const int saved_errno = errno;
    hangup_signalled = 1;
    const char byte = 1;
    if (write(hangup_pipe[1], &byte, 1) < 0) {
        // The pipe is full: poll wakes up all the same.
    }
    errno = saved_errno;
}

// Before anything else of the program runs, so that a hang-up in its first milliseconds is
// still a lost carrier: the session ends with the drop file written back, not killed.
__attribute__((constructor(101))) void install_signals()
{
    if (pipe2(hangup_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        hangup_pipe[0] = hangup_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = on_hangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait on a dead line returns
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        sigaction(sig, &action, nullptr);
        sigaddset(&ending, sig);
    }
    // A BBS that starts the door with these blocked would never be heard hanging up.
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN); // a closed connection shows as EPIPE instead
}

bool carrier(line& l)
{
    if (hangup_signalled || l.broken || l.hung_up)
        return false;
    if (l.modem_lines) {
        int status = 0;
        if (ioctl(l.in_fd, TIOCMGET, &status) == 0)
            return (status & TIOCM_CAR) != 0;
    }
    return true;
}

bool is_socket(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A write that never waits for room. A socket is asked so per call; any other descriptor may
// be shared with the BBS, so it is non-blocking only for the length of the write.
ssize_t write_now(line& l, const char* bytes, size_t size)
{
    if (l.out_socket == 0)
        l.out_socket = is_socket(l.out_fd) ? 1 : -1;
    if (l.out_socket > 0)
        return send(l.out_fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    const int flags = fcntl(l.out_fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) != 0)
        return write(l.out_fd, bytes, size);
    fcntl(l.out_fd, F_SETFL, flags | O_NONBLOCK);
    const ssize_t n = write(l.out_fd, bytes, size);
    const int error = errno;
    fcntl(l.out_fd, F_SETFL, flags);
    errno = error;
    return n;
}

// Writes what the line takes now; the rest waits. A dead line drops it all, since nobody
// will ever read it.
void flush(line& l)
{
    size_t done = 0;
    while (done < l.output.size() && !hangup_signalled && !l.broken) {
        const ssize_t n = write_now(l, l.output.data() + done, l.output.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            l.progress_us = monotonic_us();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            l.broken = true;
        }
    }
    if (hangup_signalled || l.broken)
        l.output.clear();
    else
        l.output.erase(0, done);
}

// Waits, while the far side takes bytes, until everything is written; a caller who took
// nothing for drain_us loses the rest. True when nothing was lost.
bool drain(line& l)
{
    for (flush(l); !l.output.empty(); flush(l)) {
        const int64_t left = l.progress_us + drain_us - monotonic_us();
        if (left <= 0 || hangup_signalled || l.broken)
            break;
        pollfd fds[2] = {{l.out_fd, POLLOUT, 0}, {hangup_pipe[0], POLLIN, 0}};
        poll(fds, hangup_pipe[0] < 0 ? 1 : 2, static_cast<int>(left / 1000) + 1);
    }
    const bool whole = l.output.empty();
    l.output.clear();
    // What a tty still holds for a caller who does not take it would hold its close too.
    if (!whole && isatty(l.out_fd))
        tcflush(l.out_fd, TCOFLUSH);
    return whole;
}

// A tty of the BBS's set back as it was, once its queue has gone out (a caller who takes
// nothing does not hold it).
void set_back(line& l)
{
    const int64_t until = monotonic_us() + drain_us;
    int queued = 0;
    while (ioctl(l.out_fd, TIOCOUTQ, &queued) == 0 && queued > 0 && monotonic_us() < until)
        poll(nullptr, 0, 10);
    tcsetattr(l.in_fd, TCSANOW, &l.saved);
    l.restore_tty = false;
}

bool has_room(const line& l) { return l.output.size() < output_limit; }

// A telnet line reads the caller's commands only while their answers can go out.
bool takes_input(const line& l)
{
    return l.input_count < input_size && !(l.telnet && !has_room(l));
}

void push_input(line& l, const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size && l.input_count < input_size; ++i) {
        l.input[(l.input_start + l.input_count) % input_size] = bytes[i];
        ++l.input_count;
    }
}

// Reads what the line holds now into the input ring, without waiting, and at most
// input_size bytes: a caller who never stops sending (telnet commands that make no data
// included) cannot keep a poll here.
void fill(line& l)
{
    if (l.broken || l.hung_up)
        return;
    for (size_t taken = 0; taken < input_size && takes_input(l);) {
        pollfd fd{l.in_fd, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || fd.revents == 0)
            return;
        uint8_t bytes[input_size];
        const ssize_t n = read(l.in_fd, bytes, std::min(input_size - l.input_count, input_size - taken));
        if (n == 0) {
            l.broken = true;
            return;
        }
        if (n < 0) {
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                l.broken = true;
            return;
        }
        taken += static_cast<size_t>(n);
        if (l.telnet) {
            std::string data;
            l.telnet->receive(bytes, static_cast<size_t>(n), data);
            push_input(l, reinterpret_cast<const uint8_t*>(data.data()), data.size());
            l.output += l.telnet->take_output();
        } else {
            push_input(l, bytes, static_cast<size_t>(n));
        }
    }
}

bool make_raw(line& l, bool keep_for_restore)
{
    termios settings{};
    if (tcgetattr(l.in_fd, &settings) != 0)
        return false;
    if (keep_for_restore) {
        l.saved = settings;
        l.restore_tty = true;
    }
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (l.kind == line_kind::device) {
        // The caller stays on the line when the door ends without hanging up.
        settings.c_cflag |= CLOCAL | CREAD;
        settings.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    }
    return tcsetattr(l.in_fd, TCSANOW, &settings) == 0;
}

// For the sysop: which line could not be had, and why.
void tell_sysop(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tell_sysop(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    console_sysop_text(text);
}

// Connects `fd` to `address` by `deadline_ms`; 0, or the error that stopped it.
int connect_by(int fd, const addrinfo& address, int64_t deadline_ms)
{
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    for (;;) {
        const int64_t left = deadline_ms - monotonic_ms();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {hangup_pipe[0], POLLIN, 0}};
        const int ready = poll(fds, hangup_pipe[0] < 0 ? 1 : 2, static_cast<int>(left));
        if (hangup_signalled)
            return ECONNABORTED;
        if (ready > 0 && fds[0].revents != 0) {
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                return errno;
            return error;
        }
    }
}

// The first of the host's addresses that answers, all tried within connect_timeout_ms, so
// that a BBS that never answers cannot hold the door; -1, with the sysop told why.
int connect_tcp(const char* where, const line_value& value)
{
    if (!value.well_formed) {
        tell_sysop("DoorKit: %s is no tcp:HOST:PORT.\n", where);
        std::snprintf(open_failure, sizeof open_failure, "no tcp:HOST:PORT");
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int error = getaddrinfo(value.name, value.port, &hints, &found); error != 0) {
        tell_sysop("DoorKit: %s: %s.\n", where, gai_strerror(error));
        std::snprintf(open_failure, sizeof open_failure, "%s", gai_strerror(error));
        return -1;
    }
    const int64_t deadline_ms = monotonic_ms() + connect_timeout_ms;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        const int error = fd < 0 ? errno : connect_by(fd, *a, deadline_ms);
        if (error == 0)
            break;
        char address[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
        getnameinfo(a->ai_addr, a->ai_addrlen, address, sizeof address, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV);
        tell_sysop("DoorKit: %s: no connection to %s port %s: %s.\n", where, address, port,
                   std::strerror(error));
        std::snprintf(open_failure, sizeof open_failure, "no connection to %s port %s: %s", address, port,
                      std::strerror(error));
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const int on = 1; // keystrokes and prompts go out at once
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// The descriptor of "fd:N", or -1 when it is no open descriptor.
int open_descriptor(const line_value& value)
{
    return value.descriptor < 0 || fcntl(value.descriptor, F_GETFD) < 0 ? -1 : value.descriptor;
}

bool open_line(line& l, const char* text)
{
    l.output.reserve(output_limit);
    const line_value value = parse_line_value(text);
    const bool telnet = value.telnet;
    l = line{};
    l.kind = value.kind;
    if (value.kind == line_kind::stdio) {
        l.in_fd = STDIN_FILENO;
        l.out_fd = STDOUT_FILENO;
        if (fcntl(l.in_fd, F_GETFD) < 0 || fcntl(l.out_fd, F_GETFD) < 0)
            return false;
    } else if (value.kind == line_kind::descriptor) {
        l.in_fd = l.out_fd = open_descriptor(value);
        if (l.in_fd < 0)
            return false;
        fcntl(l.in_fd, F_SETFD, FD_CLOEXEC); // a shell run later does not get the caller
    } else if (value.kind == line_kind::tcp) {
        l.in_fd = l.out_fd = connect_tcp(text, value);
        if (l.in_fd < 0)
            return false;
    } else {
        if (!value.well_formed)
            return false;
        // Non-blocking, so the open does not wait for a carrier; reads and writes block.
        l.in_fd = l.out_fd = open(value.name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (l.in_fd < 0)
            return false;
        if (!isatty(l.in_fd) || !make_raw(l, false)) {
            close(l.in_fd);
            return false;
        }
        fcntl(l.in_fd, F_SETFL, fcntl(l.in_fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (l.kind != line_kind::device && isatty(l.in_fd))
        make_raw(l, true);
    int status = 0;
    l.modem_lines = isatty(l.in_fd) && ioctl(l.in_fd, TIOCMGET, &status) == 0;
    if (telnet) {
        l.telnet = std::make_unique<telnet_filter>();
        l.telnet->offer_character_mode();
        l.output = l.telnet->take_output();
        l.output_since_us = monotonic_us();
    }
    l.open = true;
    return true;
}

// Function 00h's speed, in bits 7 to 5 of its code.
uint32_t rate_of(uint8_t code)
{
    constexpr uint32_t rates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    return rates[code >> 5];
}

struct tty_speed {
    uint32_t bits_per_second;
    speed_t code;
};

// The speeds a tty may be set to, slowest first.
constexpr tty_speed tty_speeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
#ifdef B230400
    {57600, B57600},     {115200, B115200},   {230400, B230400},
#endif
#ifdef B4000000
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
#endif
};

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Whether `a` is nearer `wanted` than `b`; of two as near, the faster, as a modem's DTE rate
// is at or above its connect rate (14400 is set as 19200 by the rate codes too).
bool nearer(const tty_speed& a, const tty_speed& b, uint32_t wanted)
{
    const uint32_t da = distance(a.bits_per_second, wanted);
    const uint32_t db = distance(b.bits_per_second, wanted);
    return da < db || (da == db && a.bits_per_second > b.bits_per_second);
}

// Functions 00h and 80h: `bits` are parity, stop bits and word length as 00h has them. Only a
// device of our own is set; a tty that the BBS passed keeps its settings, and a socket has
// no speed. The speed is the nearest the device takes; one that takes none keeps its own.
void set_line(line& l, uint8_t bits, uint32_t speed)
{
    termios before{};
    if (l.kind != line_kind::device || tcgetattr(l.in_fd, &before) != 0)
        return;
    termios settings = before;
    constexpr tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
    settings.c_cflag |= sizes[bits & 0x03];
    if (bits & 0x04)
        settings.c_cflag |= CSTOPB;
    if ((bits & 0x18) == 0x08)
        settings.c_cflag |= PARENB | PARODD;
    else if ((bits & 0x18) == 0x18)
        settings.c_cflag |= PARENB;

    constexpr size_t count = sizeof tty_speeds / sizeof tty_speeds[0];
    bool tried[count] = {};
    for (size_t attempt = 0; attempt < count; ++attempt) {
        size_t best = count;
        for (size_t i = 0; i < count; ++i)
            if (!tried[i] && (best == count || nearer(tty_speeds[i], tty_speeds[best], speed)))
                best = i;
        tried[best] = true;
        termios wanted = settings;
        termios got{};
        if (cfsetispeed(&wanted, tty_speeds[best].code) == 0 &&
            cfsetospeed(&wanted, tty_speeds[best].code) == 0 &&
            tcsetattr(l.in_fd, TCSADRAIN, &wanted) == 0 && tcgetattr(l.in_fd, &got) == 0 &&
            cfgetospeed(&got) == tty_speeds[best].code)
            return;
    }
    tcsetattr(l.in_fd, TCSADRAIN, &before);
}

// Function 06h with AL 0.
void hang_up(line& l)
{
    if (l.modem_lines) {
        const int dtr = TIOCM_DTR;
        ioctl(l.in_fd, TIOCMBIC, &dtr);
    } else if (is_socket(l.out_fd)) {
        shutdown(l.out_fd, SHUT_RDWR);
    } else if (l.kind == line_kind::stdio) {
        if (l.restore_tty)
            set_back(l);
        // Standard input and output stay taken, so that no file opened later lands on them.
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    l.hung_up = true;
}

void release(line& l)
{
    drain(l);
    if (l.restore_tty)
        set_back(l);
    // Standard input and output are left to the program's end.
    if (l.kind != line_kind::stdio)
        close(l.in_fd);
    l.telnet.reset();
    l.open = false;
}

void purge(line& l)
{
    l.input_count = 0;
    if (!l.telnet && isatty(l.in_fd)) {
        tcflush(l.in_fd, TCIFLUSH);
        return;
    }
    // A socket has no flush: read away what has arrived, through telnet so its state holds.
    for (size_t total = 0; total < purge_limit && !l.broken;) {
        fill(l);
        if (l.input_count == 0)
            break;
        total += l.input_count;
        l.input_count = 0;
    }
    l.input_count = 0;
}

// AH bits 5 and 6: room to transmit; the kit waits, polling, while there is none.
uint16_t room_bits(line& l)
{
    l.held = !has_room(l);
    return l.held ? 0x0008 : 0x6008; // and the bit a FOSSIL always sets
}

uint16_t line_status(line& l)
{
    const int64_t now = monotonic_us();
    if (!l.output.empty() && (now - l.output_since_us >= output_delay_us || !has_room(l)))
        flush(l);
    if (now - l.checked_us >= input_check_us) {
        fill(l);
        l.carrier_seen = carrier(l);
        l.checked_us = now;
    }
    if (hangup_signalled || l.broken || l.hung_up)
        l.carrier_seen = false;
    uint16_t ax = room_bits(l);
    if (l.input_count > 0)
        ax |= fossil_data_waiting;
    if (l.carrier_seen)
        ax |= fossil_carrier;
    return ax;
}

// Function 02h waits for a byte; the kit asks only after the status said one is there.
uint16_t receive(line& l)
{
    flush(l);
    while (l.input_count == 0 && carrier(l)) {
        pollfd fds[2] = {{l.in_fd, POLLIN, 0}, {hangup_pipe[0], POLLIN, 0}};
        poll(fds, hangup_pipe[0] < 0 ? 1 : 2, -1);
        fill(l);
        flush(l);
    }
    if (l.input_count == 0)
        return 0x8000; // timeout: the line went away
    const uint8_t byte = l.input[l.input_start];
    l.input_start = (l.input_start + 1) % input_size;
    --l.input_count;
    return byte;
}

// Function 01h. The kit sends only while the status said there was room; a sender that does
// not ask waits as a FOSSIL would, but no longer than a caller who takes nothing may hold it.
void transmit(line& l, uint8_t byte)
{
    while (!has_room(l) && !hangup_signalled && !l.broken) {
        flush(l);
        const int64_t left = l.progress_us + drain_us - monotonic_us();
        if (has_room(l) || left <= 0)
            break;
        pollfd fds[2] = {{l.out_fd, POLLOUT, 0}, {hangup_pipe[0], POLLIN, 0}};
        poll(fds, hangup_pipe[0] < 0 ? 1 : 2, static_cast<int>(left / 1000) + 1);
    }
    if (!has_room(l))
        return; // the byte is lost, as on a line that is gone
    if (l.output.empty()) {
        l.output_since_us = monotonic_us();
        l.progress_us = l.output_since_us;
    }
    if (l.telnet) {
        l.telnet->send(&byte, 1);
        l.output += l.telnet->take_output();
    } else {
        l.output.push_back(static_cast<char>(byte));
    }
    if (!has_room(l))
        flush(l);
}

// Terminals are the same device whatever node reached them; other files the same inode.
bool same(const struct stat& a, const struct stat& b)
{
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool same_file(int fd, const struct stat& file)
{
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && same(st, file);
}

// Whether a DOOR_COM value names `file`.
bool value_names(const char* text, const struct stat& file)
{
    const line_value value = parse_line_value(text);
    switch (value.kind) {
    case line_kind::stdio:
        return same_file(STDIN_FILENO, file) || same_file(STDOUT_FILENO, file);
    case line_kind::descriptor:
        return same_file(open_descriptor(value), file);
    case line_kind::tcp:
        return false;
    case line_kind::device:
        break;
    }
    struct stat st {};
    return value.well_formed && stat(value.name, &st) == 0 && same(st, file);
}

// Whether a socket offered names an open descriptor; a serial line's is tried as it is.
bool names_descriptor(const offer& o)
{
    return o.kind != fossil_line_telnet || (o.handle >= 0 && fcntl(o.handle, F_GETFD) >= 0);
}

void tell_no_socket(const offer& o, const char* variable)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "DoorKit: the drop file names no socket for the caller (handle %d). %s can say "
                  "where the caller is: stdio, tcp:HOST:PORT, fd:N or a device.\n",
                  o.handle, variable);
    console_sysop_text(text);
}

} // namespace

void fossil_int14(fossil_regs& regs)
{
    const uint8_t function = static_cast<uint8_t>(regs.ax >> 8);
    const uint8_t al = static_cast<uint8_t>(regs.ax);
    line* l = port_line(static_cast<int16_t>(regs.dx));
    if (l == nullptr) {
        regs.ax = 0;
        return;
    }
    if (function == 0x04) {
        if (!l->open) {
            char name[16];
            std::snprintf(name, sizeof name, "DOOR_COM%d", static_cast<int16_t>(regs.dx) + 1);
            const char* value = std::getenv(name);
            const int index = static_cast<int16_t>(regs.dx) - lowest_port;
            const offer& o = offered[index];
            char* description = described[index];
            const size_t description_size = sizeof described[index];
            const char* chosen_by = name; // the sysop's setting, the drop file or neither
            char from_offer[32];
            if ((value == nullptr || *value == '\0') && o.made) {
                chosen_by = "the drop file";
                if (!names_descriptor(o)) {
                    // ENiGMA writes handle -1: the caller is on no serial port of this machine.
                    std::snprintf(description, description_size,
                                  "COM%d has no line: the drop file names no socket (handle %d)",
                                  index + lowest_port + 1, o.handle);
                    tell_no_socket(o, name);
                    regs.ax = 0;
                    return;
                }
                std::snprintf(from_offer, sizeof from_offer, "%sfd:%d",
                              o.kind == fossil_line_telnet ? "telnet:" : "", o.handle);
                value = from_offer;
            }
            char device[32];
            char no_setting[32];
            if (value == nullptr || *value == '\0') {
                std::snprintf(device, sizeof device, "/dev/ttyS%d", static_cast<int16_t>(regs.dx));
                value = device;
                std::snprintf(no_setting, sizeof no_setting, "no %s set", name);
                chosen_by = no_setting;
            }
            errno = 0;
            open_failure[0] = '\0';
            if (!open_line(*l, value)) {
                const char* why = open_failure[0] != '\0' ? open_failure
                                  : errno != 0            ? std::strerror(errno)
                                                          : "not a line DOOR_COM can name";
                if (chosen_by == name)
                    std::snprintf(description, description_size, "COM%d is %s: %s", index + lowest_port + 1,
                                  value, why);
                else
                    std::snprintf(description, description_size, "COM%d is %s (%s): %s", index + lowest_port + 1,
                                  value, chosen_by, why);
                regs.ax = 0;
                return;
            }
            std::snprintf(description, description_size, "COM%d is %s (%s)", index + lowest_port + 1, value,
                          chosen_by);
            any_opened = true;
            terminal_line_opened();
        }
        regs.ax = fossil_signature;
        regs.bx = 0x051B; // revision 5, highest function 1Bh
        return;
    }
    if (!l->open) {
        regs.ax = 0;
        return;
    }
    switch (function) {
    case 0x00:
        drain(*l);
        set_line(*l, al & 0x1F, rate_of(al));
        regs.ax = line_status(*l);
        break;
    case fossil_function_set_speed:
        drain(*l);
        set_line(*l, al & 0x1F, uint32_t{regs.bx} | uint32_t{regs.cx} << 16);
        regs.ax = line_status(*l);
        break;
    case 0x01:
        transmit(*l, al);
        // As the last look found it: the kit sends a byte at a time, and only the poll's
        // status decides anything from the carrier.
        regs.ax = room_bits(*l) | (l->carrier_seen && !hangup_signalled && !l->broken ? fossil_carrier : 0);
        break;
    case 0x02:
        regs.ax = receive(*l);
        break;
    case 0x03:
        regs.ax = line_status(*l);
        break;
    case 0x05:
        release(*l);
        break;
    case 0x06:
        drain(*l);
        if (al == 0) {
            hang_up(*l);
        } else if (l->modem_lines) {
            const int dtr = TIOCM_DTR;
            ioctl(l->in_fd, TIOCMBIS, &dtr);
        }
        break;
    case 0x0A:
        purge(*l);
        break;
    default:
        break;
    }
}

bool fossil_describe_line(int8_t port, char* text, size_t size)
{
    if (port_line(port) == nullptr || size == 0 || described[port - lowest_port][0] == '\0')
        return false;
    std::snprintf(text, size, "%s", described[port - lowest_port]);
    return true;
}

void fossil_offer_line(int8_t port, fossil_line_kind kind, int handle)
{
    // A serial line that names no descriptor may well be the port's own device.
    if (port_line(port) == nullptr || (handle < 0 && kind == fossil_line_serial))
        return;
    offered[port - lowest_port] = offer{true, kind, handle};
}

void lines_flush()
{
    for (line& l : lines)
        if (l.open)
            flush(l);
}

bool lines_ready()
{
    if (hangup_signalled)
        return true; // a local session ends on it too
    for (line& l : lines)
        if (l.open && (l.input_count > 0 || !carrier(l) || (l.held && has_room(l))))
            return true;
    return false;
}

size_t lines_poll_fds(pollfd* fds, size_t room)
{
    size_t n = 0;
    if (hangup_pipe[0] >= 0 && n < room)
        fds[n++] = pollfd{hangup_pipe[0], POLLIN, 0};
    for (line& l : lines) {
        if (!l.open || l.broken || l.hung_up)
            continue;
        // Bytes that wait to go out are written as the far side makes room.
        const short in = takes_input(l) ? POLLIN : 0;
        const short out = l.output.empty() ? 0 : POLLOUT;
        if (l.in_fd == l.out_fd) {
            if ((in | out) != 0 && n < room)
                fds[n++] = pollfd{l.in_fd, static_cast<short>(in | out), 0};
        } else {
            if (in != 0 && n < room)
                fds[n++] = pollfd{l.in_fd, in, 0};
            if (out != 0 && n < room)
                fds[n++] = pollfd{l.out_fd, out, 0};
        }
    }
    return n;
}

void lines_after_poll(const pollfd* fds, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        if (fds[i].fd == hangup_pipe[0]) {
            char drain[64];
            while (read(hangup_pipe[0], drain, sizeof drain) > 0) {
            }
            continue;
        }
        for (line& l : lines)
            if (l.open && (l.in_fd == fds[i].fd || l.out_fd == fds[i].fd)) {
                flush(l);
                fill(l);
                flush(l); // a telnet line's answers
            }
    }
}

bool lines_ever_opened() { return any_opened; }

bool lines_end_signalled() { return hangup_signalled != 0; }

bool lines_use_file(const struct stat& file)
{
    for (line& l : lines)
        if (l.open && (same_file(l.in_fd, file) || same_file(l.out_fd, file)))
            return true;
    if (any_opened)
        return false;
    for (const offer& o : offered)
        if (o.made && o.handle >= 0 && same_file(o.handle, file))
            return true;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* text = *entry;
        if (std::strncmp(text, "DOOR_COM", 8) != 0)
            continue;
        const char* equals = std::strchr(text, '=');
        if (equals != nullptr && value_names(equals + 1, file))
            return true;
    }
    return false;
}

void lines_close_all()
{
    for (line& l : lines)
        if (l.open) {
            drain(l);
            if (l.restore_tty)
                set_back(l);
        }
}
