// The FOSSIL driver on POSIX: one line per COM port, chosen when the port is initialised by
// the DOOR_COM<n> variable of the port, else by what the drop file passed, else the serial
// device of its number; and what the waits and the sysop's terminal ask of the lines.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/fossil.h"
#include "platform/fossil_terminal.h"
#include "platform/posix/line.h"
#include "platform/posix/posix.h"

extern char** environ;

namespace doorkit {

namespace {

bool any_opened = false;

bool same_file(int fd, const struct stat& file)
{
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && line_same_file(st, file);
}

// Whether the line `value` says names `file`.
bool value_names(const line_value& value, const struct stat& file)
{
    switch (value.kind) {
    case line_kind::stdio:
        return same_file(STDIN_FILENO, file) || same_file(STDOUT_FILENO, file);
    case line_kind::descriptor:
        return same_file(line_open_descriptor(value), file);
    case line_kind::tcp:
        return false;
    case line_kind::device:
        break;
    }
    struct stat st {};
    return value.well_formed && stat(value.name, &st) == 0 && line_same_file(st, file);
}

// Whether a socket offered names an open descriptor; a serial line's is tried as it is.
bool names_descriptor(const line_value& value)
{
    return !value.telnet || line_open_descriptor(value) >= 0;
}

void tell_no_socket(const line_value& value, const char* variable)
{
    char text[256];
    std::snprintf(text,
                  sizeof text,
                  "DoorKit: the drop file names no socket for the caller (handle %d). %s can say "
                  "where the caller is: stdio, tcp:HOST:PORT, fd:N or a device.\n",
                  value.descriptor,
                  variable);
    console_sysop_text(text);
}

// Opens `value` and keeps, for the sysop, what the line is and what chose it: the sysop's
// own setting is named by its value alone, as the sysop wrote it.
bool open_described(line& l,
                    int16_t port,
                    const line_value& value,
                    const char* shown,
                    const char* setting,
                    const char* chosen_by)
{
    char* description = port_description(port);
    const size_t size = port_description_size;
    errno = 0;
    if (line_open(l, value, setting)) {
        std::snprintf(description, size, "COM%d is %s (%s)", port + 1, shown, chosen_by);
        return true;
    }
    const char* why = *line_open_failure() != '\0' ? line_open_failure()
                      : errno != 0                 ? std::strerror(errno)
                                                   : "not a line DOOR_COM can name";
    if (chosen_by == nullptr || std::strncmp(chosen_by, "DOOR_COM", 8) == 0)
        std::snprintf(description, size, "COM%d is %s: %s", port + 1, shown, why);
    else
        std::snprintf(description, size, "COM%d is %s (%s): %s", port + 1, shown, chosen_by, why);
    return false;
}

// Opens the line of a port whose initialise finds none open yet.
bool open_port(line& l, int16_t port)
{
    char name[16];
    std::snprintf(name, sizeof name, "DOOR_COM%d", port + 1);
    const char* setting = std::getenv(name);
    if (setting != nullptr && *setting != '\0')
        return open_described(l, port, parse_line_value(setting), setting, setting, name);
    if (const line_value* offered = port_offer(port)) {
        if (!names_descriptor(*offered)) {
            // ENiGMA writes handle -1: the caller is on no serial port of this machine.
            std::snprintf(port_description(port),
                          port_description_size,
                          "COM%d has no line: the drop file names no socket (handle %d)",
                          port + 1,
                          offered->descriptor);
            tell_no_socket(*offered, name);
            return false;
        }
        char shown[32];
        std::snprintf(
            shown, sizeof shown, "%sfd:%d", offered->telnet ? "telnet:" : "", offered->descriptor);
        return open_described(l, port, *offered, shown, name, "the drop file");
    }
    char device[32];
    std::snprintf(device, sizeof device, "/dev/ttyS%d", port);
    char no_setting[32];
    std::snprintf(no_setting, sizeof no_setting, "no %s set", name);
    return open_described(l, port, parse_line_value(device), device, device, no_setting);
}

} // namespace

bool line_same_file(const struct stat& a, const struct stat& b)
{
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool fossil_initialise(int8_t port)
{
    line* l = port_line(port);
    if (l == nullptr)
        return false;
    {
        const std::lock_guard<std::mutex> lock(lines_mutex);
        if (l->open)
            return true;
    }
    // Opened apart from the lines, since a TCP connection may take seconds to answer.
    line opened;
    if (!open_port(opened, port))
        return false;
    const std::lock_guard<std::mutex> lock(lines_mutex);
    *l = std::move(opened);
    any_opened = true;
    return true;
}

void fossil_set_speed(int8_t port, uint32_t bits_per_second)
{
    std::unique_lock<std::mutex> lock(lines_mutex);
    line* l = open_line(port);
    if (l == nullptr)
        return;
    line_drain(*l);
    // The speed is the door's part of the line alone, and a tty may wait to drain before it
    // takes a new one.
    lock.unlock();
    line_set_speed(*l, bits_per_second);
}

void fossil_deinitialise(int8_t port)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    if (line* l = open_line(port))
        line_release(*l);
}

// The lock is kept: a drain waits through line_wait, which lets it go.
void line_drain_held(std::unique_lock<std::mutex>&, line& l) { line_drain(l); }

void lines_flush()
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    for (line& l : lines_all())
        if (l.open)
            line_flush(l);
}

bool lines_ready()
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    if (hangup_signalled())
        return true; // a local session ends on it too
    return lines_any_ready();
}

size_t lines_poll_fds(pollfd* fds, size_t room)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    size_t n = 0;
    if (hangup_poll_fd() >= 0 && n < room)
        fds[n++] = pollfd{hangup_poll_fd(), POLLIN, 0};
    for (line& l : lines_all()) {
        if (!l.open || l.broken || l.hung_up)
            continue;
        // Bytes that wait to go out are written as the far side makes room.
        const short in = line_takes_input(l) ? POLLIN : 0;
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
    const std::lock_guard<std::mutex> lock(lines_mutex);
    for (size_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        if (fds[i].fd == hangup_poll_fd()) {
            hangup_poll_drain();
            continue;
        }
        for (line& l : lines_all())
            if (l.open && (l.in_fd == fds[i].fd || l.out_fd == fds[i].fd)) {
                line_flush(l);
                line_fill(l, l.in_fd == fds[i].fd && (fds[i].revents & POLLIN) != 0);
                line_flush(l); // a telnet line's answers
            }
    }
}

bool lines_ever_opened() { return any_opened; }

bool lines_end_signalled() { return hangup_signalled(); }

bool lines_use_file(const struct stat& file)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    for (line& l : lines_all())
        if (l.open && (same_file(l.in_fd, file) || same_file(l.out_fd, file)))
            return true;
    if (any_opened)
        return false;
    for (int port = lowest_port; port < lowest_port + port_count; ++port) {
        const line_value* offered = port_offer(static_cast<int16_t>(port));
        if (offered != nullptr && value_names(*offered, file))
            return true;
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* text = *entry;
        if (std::strncmp(text, "DOOR_COM", 8) != 0)
            continue;
        const char* equals = std::strchr(text, '=');
        if (equals != nullptr && value_names(parse_line_value(equals + 1), file))
            return true;
    }
    return false;
}

size_t lines_write_due(int64_t now_us, pollfd* fds, size_t room, int64_t& due_us)
{
    due_us = -1;
    size_t n = 0;
    for (line& l : lines_all()) {
        if (!l.open)
            continue;
        bool blocked = false;
        const int64_t next = line_write_due(l, now_us, blocked);
        if (next >= 0 && (due_us < 0 || next - now_us < due_us))
            due_us = next > now_us ? next - now_us : 0;
        if (blocked && n < room)
            fds[n++] = pollfd{l.out_fd, POLLOUT, 0};
    }
    return n;
}

void lines_room_came(const pollfd* fds, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (fds[i].revents != 0)
            for (line& l : lines_all())
                if (l.open && l.out_fd == fds[i].fd && l.output_blocked)
                    line_flush(l); // what waited was due long ago
}

void lines_close_all()
{
    line_sender_stop();
    const std::lock_guard<std::mutex> lock(lines_mutex);
    for (line& l : lines_all())
        if (l.open) {
            line_drain(l);
            if (l.restore_tty)
                line_set_back(l);
        }
}

} // namespace doorkit

namespace doorkit {

bool fossil_terminal(int8_t port, fossil_terminal_info& info)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    line* l = port_line(port);
    if (l == nullptr || !l->open)
        return false;
    if (!l->telnet) {
        // A pty that the BBS set to the caller's size (Synchronet's standard I/O doors) tells
        // it; a serial line or a socket has none.
        winsize size{};
        if (!isatty(l->in_fd) || ioctl(l->in_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ||
            size.ws_row == 0)
            return false;
        info = fossil_terminal_info{};
        info.columns = size.ws_col;
        info.rows = size.ws_row;
        return true;
    }
    line_fill(*l);
    line_flush(*l); // what the answers asked for (the name of the terminal) goes out
    terminal_info_of(l->telnet->terminal(), info);
    return true;
}

} // namespace doorkit
