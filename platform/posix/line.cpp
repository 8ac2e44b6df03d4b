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

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/fossil.h"
#include "platform/posix/posix.h"
#include "platform/posix/telnet_filter.h"

extern char** environ;

namespace {

enum class line_kind : uint8_t {
    device,     // a path: serial tty or pty
    stdio,      // standard input and output
    descriptor, // fd:N, inherited from the BBS
    tcp,        // tcp:HOST:PORT, connected by the door
};

constexpr int lowest_port = -1;      // COM0
constexpr int port_count = 10;       // COM0 to COM9
constexpr size_t input_size = 4096;  // bytes read from the line and not yet received
constexpr size_t output_limit = 16384; // bytes transmitted before they are written in one go
// A poll runs before and after every send. Between two of them a byte waits at most this
// long before it is written, and the line is looked at for new input at most this often:
// the bytes and their order are the same, a listing just costs few system calls.
constexpr int64_t output_delay_us = 5000;
constexpr int64_t input_check_us = 1000;
constexpr size_t purge_limit = 65536; // most bytes a purge reads away, so a flood cannot hold it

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
    std::string output;   // transmitted, not yet written
    int64_t output_since_us; // when the oldest byte of `output` was transmitted
    int64_t checked_us;      // when the line was last looked at for input and carrier
    bool carrier_seen;       // what that look found
};

line lines[port_count];
bool any_opened = false;

// What a caller information file named for each port (DOOR32.SYS passes the descriptor of
// the caller's connection): used when the sysop set no DOOR_COM variable for the port.
struct offer {
    bool made;
    fossil_line_kind kind;
    int handle; // as the file gave it: below 0, or a descriptor not open, names none
};
offer offered[port_count];

volatile sig_atomic_t hangup_signalled = 0; // SIGHUP or SIGTERM came: the caller is gone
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

void install_signals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (pipe2(hangup_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        hangup_pipe[0] = hangup_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = on_hangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a write blocked on a dead line returns
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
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

// Writes everything gathered; a dead line drops it, since nobody will ever read it.
void flush(line& l)
{
    size_t done = 0;
    while (done < l.output.size()) {
        if (hangup_signalled || l.broken)
            break;
        const ssize_t n = write(l.out_fd, l.output.data() + done, l.output.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // An inherited descriptor may be non-blocking: wait for room, or a hang-up.
            pollfd fds[2] = {{l.out_fd, POLLOUT, 0}, {hangup_pipe[0], POLLIN, 0}};
            poll(fds, hangup_pipe[0] < 0 ? 1 : 2, -1);
        } else {
            l.broken = true;
        }
    }
    l.output.clear();
}

void push_input(line& l, const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size && l.input_count < input_size; ++i) {
        l.input[(l.input_start + l.input_count) % input_size] = bytes[i];
        ++l.input_count;
    }
}

// Reads what the line holds now into the input ring, without waiting.
void fill(line& l)
{
    if (l.broken || l.hung_up)
        return;
    while (l.input_count < input_size) {
        pollfd fd{l.in_fd, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || fd.revents == 0)
            return;
        uint8_t bytes[input_size];
        const ssize_t n = read(l.in_fd, bytes, input_size - l.input_count);
        if (n == 0) {
            l.broken = true;
            return;
        }
        if (n < 0) {
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                l.broken = true;
            return;
        }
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

int connect_tcp(const std::string& where)
{
    const size_t colon = where.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return -1;
    std::string host = where.substr(0, colon);
    const std::string service = where.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        const int on = 1; // keystrokes and prompts go out at once
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// "fd:N": N, or -1 when it is no open descriptor.
int parse_descriptor(const char* text)
{
    if (*text == '\0')
        return -1;
    long value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || value > 1'000'000)
            return -1;
        value = value * 10 + (*p - '0');
    }
    const int fd = static_cast<int>(value);
    return fcntl(fd, F_GETFD) < 0 ? -1 : fd;
}

bool open_line(line& l, const char* value)
{
    l.output.reserve(output_limit);
    bool telnet = false;
    if (std::strncmp(value, "telnet:", 7) == 0) {
        telnet = true;
        value += 7;
    }
    l = line{};
    if (std::strcmp(value, "stdio") == 0) {
        l.kind = line_kind::stdio;
        l.in_fd = STDIN_FILENO;
        l.out_fd = STDOUT_FILENO;
        if (fcntl(l.in_fd, F_GETFD) < 0 || fcntl(l.out_fd, F_GETFD) < 0)
            return false;
    } else if (std::strncmp(value, "fd:", 3) == 0) {
        l.kind = line_kind::descriptor;
        l.in_fd = l.out_fd = parse_descriptor(value + 3);
        if (l.in_fd < 0)
            return false;
        fcntl(l.in_fd, F_SETFD, FD_CLOEXEC); // a shell run later does not get the caller
    } else if (std::strncmp(value, "tcp:", 4) == 0) {
        l.kind = line_kind::tcp;
        l.in_fd = l.out_fd = connect_tcp(value + 4);
        if (l.in_fd < 0)
            return false;
    } else {
        l.kind = line_kind::device;
        // Non-blocking, so the open does not wait for a carrier; reads and writes block.
        l.in_fd = l.out_fd = open(value, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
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

bool is_socket(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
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
            tcsetattr(l.in_fd, TCSADRAIN, &l.saved);
        l.restore_tty = false;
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
    flush(l);
    if (l.restore_tty)
        tcsetattr(l.in_fd, TCSADRAIN, &l.saved);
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

uint16_t line_status(line& l)
{
    const int64_t now = monotonic_us();
    if (!l.output.empty() && now - l.output_since_us >= output_delay_us)
        flush(l);
    if (now - l.checked_us >= input_check_us) {
        fill(l);
        l.carrier_seen = carrier(l);
        l.checked_us = now;
    }
    if (hangup_signalled || l.broken || l.hung_up)
        l.carrier_seen = false;
    uint16_t ax = 0x6008; // transmitter empty, and the bit a FOSSIL always sets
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

void transmit(line& l, uint8_t byte)
{
    if (l.output.empty())
        l.output_since_us = monotonic_us();
    if (l.telnet) {
        l.telnet->send(&byte, 1);
        l.output += l.telnet->take_output();
    } else {
        l.output.push_back(static_cast<char>(byte));
    }
    if (l.output.size() >= output_limit)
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
bool value_names(const char* value, const struct stat& file)
{
    if (std::strncmp(value, "telnet:", 7) == 0)
        value += 7;
    if (std::strcmp(value, "stdio") == 0)
        return same_file(STDIN_FILENO, file) || same_file(STDOUT_FILENO, file);
    if (std::strncmp(value, "fd:", 3) == 0)
        return same_file(parse_descriptor(value + 3), file);
    if (std::strncmp(value, "tcp:", 4) == 0)
        return false;
    struct stat st {};
    return stat(value, &st) == 0 && same(st, file);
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
            const offer& o = offered[static_cast<int16_t>(regs.dx) - lowest_port];
            char from_offer[32];
            if ((value == nullptr || *value == '\0') && o.made) {
                if (!names_descriptor(o)) {
                    // ENiGMA writes handle -1: the caller is on no serial port of this machine.
                    tell_no_socket(o, name);
                    regs.ax = 0;
                    return;
                }
                std::snprintf(from_offer, sizeof from_offer, "%sfd:%d",
                              o.kind == fossil_line_telnet ? "telnet:" : "", o.handle);
                value = from_offer;
            }
            char device[32];
            if (value == nullptr || *value == '\0') {
                std::snprintf(device, sizeof device, "/dev/ttyS%d", static_cast<int16_t>(regs.dx));
                value = device;
            }
            install_signals();
            if (!open_line(*l, value)) {
                regs.ax = 0;
                return;
            }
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
        flush(*l);
        set_line(*l, al & 0x1F, rate_of(al));
        regs.ax = line_status(*l);
        break;
    case fossil_function_set_speed:
        flush(*l);
        set_line(*l, al & 0x1F, uint32_t{regs.bx} | uint32_t{regs.cx} << 16);
        regs.ax = line_status(*l);
        break;
    case 0x01:
        transmit(*l, al);
        // As the last look found it: the kit sends a byte at a time, and only the poll's
        // status decides anything from the carrier.
        regs.ax = 0x6008 | (l->carrier_seen && !hangup_signalled && !l->broken ? fossil_carrier : 0);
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
        flush(*l);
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
    for (line& l : lines)
        if (l.open && (l.input_count > 0 || !carrier(l)))
            return true;
    return false;
}

size_t lines_poll_fds(pollfd* fds, size_t room)
{
    size_t n = 0;
    if (hangup_pipe[0] >= 0 && n < room)
        fds[n++] = pollfd{hangup_pipe[0], POLLIN, 0};
    for (line& l : lines)
        if (l.open && !l.broken && !l.hung_up && n < room)
            fds[n++] = pollfd{l.in_fd, POLLIN, 0};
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
            if (l.open && l.in_fd == fds[i].fd) {
                fill(l);
                flush(l);
            }
    }
}

bool lines_ever_opened() { return any_opened; }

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
            flush(l);
            if (l.restore_tty)
                tcsetattr(l.in_fd, TCSADRAIN, &l.saved);
        }
}
