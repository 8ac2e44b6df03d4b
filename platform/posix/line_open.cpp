// Opening the caller's line on POSIX: a serial tty or pty, standard input and output, a
// descriptor the BBS passed or a TCP connection the door makes, with telnet on top of any.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/posix/line.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

constexpr int connect_timeout_ms = 10'000; // a tcp: line that never answers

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

char open_failure[128]; // line_open_failure's text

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
        const short ready = poll_or_hangup(fd, POLLOUT, static_cast<int>(left));
        if (hangup_signalled())
            return ECONNABORTED;
        if (ready != 0) {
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
        getnameinfo(a->ai_addr,
                    a->ai_addrlen,
                    address,
                    sizeof address,
                    port,
                    sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV);
        tell_sysop("DoorKit: %s: no connection to %s port %s: %s.\n",
                   where,
                   address,
                   port,
                   std::strerror(error));
        std::snprintf(open_failure,
                      sizeof open_failure,
                      "no connection to %.48s port %.8s: %s",
                      address,
                      port,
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

} // namespace

int line_open_descriptor(const line_value& value)
{
    return value.descriptor < 0 || fcntl(value.descriptor, F_GETFD) < 0 ? -1 : value.descriptor;
}

const char* line_open_failure() { return open_failure; }

namespace {

// The caller's pipe or terminal opened again for writing, non-blocking: a description of our
// own, so that a write never waits and the BBS's, which it may share, keeps its flags. -1
// where there is none to be had (a socket says so per call instead).
int own_write_description(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return -1;
    char path[64];
    if (S_ISFIFO(st.st_mode))
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    else if (!S_ISCHR(st.st_mode) || !isatty(fd) || ttyname_r(fd, path, sizeof path) != 0)
        return -1;
    const int own = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat again {};
    if (own >= 0 && (fstat(own, &again) != 0 || !line_same_file(st, again))) {
        close(own);
        return -1;
    }
    return own;
}

} // namespace

bool line_open(line& l, const line_value& value, const char* setting)
{
    open_failure[0] = '\0';
    l = line{};
    l.output.reserve(line_output_limit);
    l.kind = value.kind;
    if (value.kind == line_kind::stdio) {
        l.in_fd = STDIN_FILENO;
        l.out_fd = STDOUT_FILENO;
        if (fcntl(l.in_fd, F_GETFD) < 0 || fcntl(l.out_fd, F_GETFD) < 0)
            return false;
    } else if (value.kind == line_kind::descriptor) {
        l.in_fd = l.out_fd = line_open_descriptor(value);
        if (l.in_fd < 0)
            return false;
        fcntl(l.in_fd, F_SETFD, FD_CLOEXEC); // a shell run later does not get the caller
    } else if (value.kind == line_kind::tcp) {
        l.in_fd = l.out_fd = connect_tcp(setting, value);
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
    if (value.telnet) {
        l.telnet = std::make_unique<telnet_filter>();
        l.telnet->offer_character_mode();
        l.output = l.telnet->take_output();
        l.output_since_us = monotonic_us();
    }
    l.write_fd = own_write_description(l.out_fd);
    l.open = true;
    return true;
}

} // namespace doorkit
