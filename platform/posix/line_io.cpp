// The caller's line on POSIX once it is open: bytes in and out, gathered into few system
// calls, the carrier, and its end (hang-up, release). No write ever waits on a caller who
// does not read.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/line.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

// A door that polls this often without sending is not in a burst (a long search, a
// computation, a wait for a key): what waits goes out then rather than when output_delay_us
// is up. A listing's sends come between two polls, a search polls every megabyte of the log.
constexpr uint8_t quiet_looks = 3;

bool is_socket(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A write that never waits for room. A socket is asked so per call, a pipe or terminal
// written through a description of our own; any other descriptor may be shared with the BBS,
// so it is non-blocking only for the length of the write.
ssize_t write_now(line& l, const char* bytes, size_t size)
{
    if (l.out_socket == 0)
        l.out_socket = is_socket(l.out_fd) ? 1 : -1;
    if (l.out_socket > 0)
        return send(l.out_fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (l.write_fd >= 0)
        return write(l.write_fd, bytes, size);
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

void close_write_description(line& l)
{
    if (l.write_fd >= 0)
        close(l.write_fd);
    l.write_fd = -1;
}

void push_input(line& l, const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size && l.input_count < line_input_size; ++i) {
        l.input[(l.input_start + l.input_count) % line_input_size] = bytes[i];
        ++l.input_count;
    }
}

} // namespace

// Writes what the line takes now; the rest waits. A dead line drops it all, since nobody
// will ever read it.
void line_flush(line& l)
{
    size_t done = 0;
    while (done < l.output.size() && !hangup_signalled() && !l.broken) {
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
    if (hangup_signalled() || l.broken)
        l.output.clear();
    else
        l.output.erase(0, done);
    l.output_blocked = !l.output.empty();
}

bool line_carrier(line& l)
{
    if (hangup_signalled() || l.broken || l.hung_up)
        return false;
    if (l.modem_lines) {
        int status = 0;
        if (ioctl(l.in_fd, TIOCMGET, &status) == 0)
            return (status & TIOCM_CAR) != 0;
    }
    return true;
}

bool line_has_room(const line& l) { return l.output.size() < line_output_limit; }

// A telnet line reads the caller's commands only while their answers can go out.
bool line_takes_input(const line& l)
{
    return l.input_count < line_input_size && !(l.telnet && !line_has_room(l));
}

// Reads what the line holds now into the input ring, without waiting, and at most
// line_input_size bytes: a caller who never stops sending (telnet commands that make no data
// included) cannot keep a poll here.
void line_fill(line& l, bool readable)
{
    if (l.broken || l.hung_up)
        return;
    for (size_t taken = 0; taken < line_input_size && line_takes_input(l); readable = false) {
        pollfd fd{l.in_fd, POLLIN, 0};
        if (!readable && (poll(&fd, 1, 0) <= 0 || fd.revents == 0))
            return;
        uint8_t bytes[line_input_size];
        const size_t asked = std::min(line_input_size - l.input_count, line_input_size - taken);
        const ssize_t n = read(l.in_fd, bytes, asked);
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
            const bool none_waited = l.output.empty();
            l.output += l.telnet->take_output();
            if (none_waited && !l.output.empty()) {
                l.output_since_us = monotonic_us();
                line_sender_gathered();
            }
        } else {
            push_input(l, bytes, static_cast<size_t>(n));
        }
        if (static_cast<size_t>(n) < asked)
            return; // a short read took all there was
    }
}

// Waits, while the far side takes bytes, until everything is written; a caller who took
// nothing for line_drain_us loses the rest. True when nothing was lost.
bool line_drain(line& l)
{
    for (line_flush(l); !l.output.empty(); line_flush(l)) {
        const int64_t left = l.progress_us + line_drain_us - monotonic_us();
        if (left <= 0 || hangup_signalled() || l.broken)
            break;
        line_wait(l.out_fd, POLLOUT, static_cast<int>(left / 1000) + 1);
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
void line_set_back(line& l)
{
    const int64_t until = monotonic_us() + line_drain_us;
    int queued = 0;
    while (ioctl(l.out_fd, TIOCOUTQ, &queued) == 0 && queued > 0 && monotonic_us() < until)
        line_wait(-1, 0, 10);
    tcsetattr(l.in_fd, TCSANOW, &l.saved);
    l.restore_tty = false;
}

void line_hang_up(line& l)
{
    if (l.modem_lines) {
        const int dtr = TIOCM_DTR;
        ioctl(l.in_fd, TIOCMBIC, &dtr);
    } else if (is_socket(l.out_fd)) {
        shutdown(l.out_fd, SHUT_RDWR);
    } else if (l.kind == line_kind::stdio) {
        if (l.restore_tty)
            line_set_back(l);
        close_write_description(l);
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

void line_release(line& l)
{
    line_drain(l);
    if (l.restore_tty)
        line_set_back(l);
    close_write_description(l);
    // Standard input and output are left to the program's end.
    if (l.kind != line_kind::stdio)
        close(l.in_fd);
    l.telnet.reset();
    l.open = false;
}

void line_purge(line& l)
{
    l.input_count = 0;
    if (!l.telnet && isatty(l.in_fd)) {
        tcflush(l.in_fd, TCIFLUSH);
        return;
    }
    // A socket has no flush: read away what has arrived, through telnet so its state holds.
    for (size_t total = 0; total < purge_limit && !l.broken;) {
        line_fill(l);
        if (l.input_count == 0)
            break;
        total += l.input_count;
        l.input_count = 0;
    }
    l.input_count = 0;
}

fossil_line_status line_status(line& l)
{
    if (!line_sender_running() && !l.output.empty() &&
        monotonic_us() - l.output_since_us >= output_delay_us)
        line_flush(l);
    if (!l.output.empty() && (++l.idle_looks >= quiet_looks || !line_has_room(l)))
        line_flush(l);
    // The line is looked at for input and carrier once per step of the coarse clock (a few
    // milliseconds), which costs a status call far less to read than the fine one; a waiting
    // door's poll reads the line as soon as a byte comes.
    const int64_t now = coarse_ms();
    if (now != l.checked_ms) {
        l.checked_ms = now;
        line_fill(l);
        l.carrier_seen = line_carrier(l);
    }
    if (hangup_signalled() || l.broken || l.hung_up)
        l.carrier_seen = false;
    l.held = !line_has_room(l);
    return {l.input_count > 0, l.carrier_seen, !l.held};
}

int64_t line_write_due(line& l, int64_t now_us, bool& blocked)
{
    blocked = false;
    if (l.output.empty())
        return -1;
    if (!l.output_blocked && now_us - l.output_since_us >= sender_due_us)
        line_flush(l);
    blocked = l.output_blocked;
    return l.output.empty() || blocked ? -1 : l.output_since_us + sender_due_us;
}

// The kit asks only after the status said a byte is there; a caller that asks all the same
// waits for one, or for the line's end.
uint8_t line_receive(line& l)
{
    line_flush(l);
    while (l.input_count == 0 && line_carrier(l)) {
        line_wait(l.in_fd, POLLIN, -1);
        line_fill(l);
        line_flush(l);
    }
    if (l.input_count == 0)
        return 0; // the line went away
    const uint8_t byte = l.input[l.input_start];
    l.input_start = (l.input_start + 1) % line_input_size;
    --l.input_count;
    return byte;
}

// What there is room for, at once; a telnet line doubles its IACs.
size_t line_transmit(line& l, const uint8_t* bytes, size_t count)
{
    if (!line_has_room(l) && !hangup_signalled() && !l.broken)
        line_flush(l);
    l.held = !line_has_room(l);
    if (l.held)
        return 0;
    const size_t taken = std::min(count, line_output_limit - l.output.size());
    l.idle_looks = 0;
    if (l.output.empty()) {
        l.output_since_us = monotonic_us();
        l.progress_us = l.output_since_us;
        line_sender_gathered();
    }
    if (l.telnet) {
        l.telnet->send(bytes, taken);
        l.output += l.telnet->take_output();
    } else {
        l.output.append(reinterpret_cast<const char*>(bytes), taken);
    }
    if (!line_has_room(l))
        line_flush(l);
    l.held = taken < count;
    return taken;
}

} // namespace doorkit
