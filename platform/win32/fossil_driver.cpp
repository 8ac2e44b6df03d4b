// The FOSSIL driver on Windows: one line per COM port, chosen when the port is initialised by
// the DOOR_COM<n> variable of the port, else by what the drop file passed, else the COM port
// of its number; and what the waits ask of the lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/fossil.h"
#include "platform/fossil_terminal.h"
#include "platform/win32/line.h"
#include "platform/win32/win32.h"

namespace doorkit {

namespace {

// Opens `value` and keeps, for the sysop, what the line is and what chose it.
bool open_described(line& l, int16_t port, const line_value& value, const char* shown,
                    const char* chosen_by)
{
    char* description = port_description(port);
    const size_t size = port_description_size;
    char why[96];
    if (line_open(l, value, why, sizeof why)) {
        std::snprintf(description, size, "COM%d is %s (%s)", port + 1, shown, chosen_by);
        return true;
    }
    if (why[0] == '\0')
        std::snprintf(why, sizeof why, "not a line DOOR_COM can name");
    std::snprintf(description, size, "COM%d is %s (%s): %s", port + 1, shown, chosen_by, why);
    return false;
}

bool open_port(line& l, int16_t port)
{
    char name[16];
    std::snprintf(name, sizeof name, "DOOR_COM%d", port + 1);
    const char* setting = std::getenv(name);
    if (setting != nullptr && *setting != '\0')
        return open_described(l, port, parse_line_value(setting), setting, name);
    if (const line_value* offered = port_offer(port)) {
        char shown[40];
        std::snprintf(shown, sizeof shown, "%shandle:%d", offered->telnet ? "telnet:" : "",
                      offered->descriptor);
        return open_described(l, port, *offered, shown, "the drop file");
    }
    char device[16];
    std::snprintf(device, sizeof device, "COM%d", port + 1);
    char no_setting[32];
    std::snprintf(no_setting, sizeof no_setting, "no %s set", name);
    return open_described(l, port, parse_line_value(device), device, no_setting);
}

} // namespace

bool fossil_initialise(int8_t port)
{
    end_request_watch();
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
    if (!l->output.empty())
        line_sender_wake();
    return true;
}

void fossil_set_speed(int8_t port, uint32_t bits_per_second)
{
    std::unique_lock<std::mutex> lock(lines_mutex);
    if (line* l = open_line(port)) {
        line_sender_drain(lock, *l);
        line_set_speed(*l, bits_per_second);
    }
}

void fossil_deinitialise(int8_t port)
{
    std::unique_lock<std::mutex> lock(lines_mutex);
    if (line* l = open_line(port)) {
        line_sender_drain(lock, *l);
        line_release(*l);
    }
}

// The sender writes what waits; the drain lets the lock go while it waits for it.
void line_drain_held(std::unique_lock<std::mutex>& lock, line& l) { line_sender_drain(lock, l); }

void lines_flush()
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    for (line& l : lines_all())
        if (l.open && !l.output.empty()) {
            l.write_now = true;
            line_sender_wake();
        }
}

void lines_waiting(bool waiting)
{
    if (waiting)
        lines_flush();
}

bool lines_ready()
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    return lines_any_ready();
}

size_t lines_wait_handles(HANDLE* handles, size_t room, bool& look_soon)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    size_t n = 0;
    look_soon = false;
    bool any_held = false;
    for (line& l : lines_all()) {
        if (!l.open || l.broken || l.hung_up)
            continue;
        any_held = any_held || l.held;
        line_fill(l); // a serial read is in flight before its event is waited on
        if (l.input_count > 0)
            look_soon = true;
        if (l.transport == line_transport::serial && !l.overlapped)
            look_soon = true; // a port the BBS opened gives no event to wait on
        else if (l.input_event != nullptr && n < room)
            handles[n++] = l.input_event;
    }
    if (any_held && n < room)
        handles[n++] = line_room_event();
    return n;
}

void lines_after_wait()
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    for (line& l : lines_all())
        if (l.open)
            line_fill(l);
}

void lines_close_all()
{
    {
        std::unique_lock<std::mutex> lock(lines_mutex);
        for (line& l : lines_all())
            if (l.open)
                line_sender_drain(lock, l);
    }
    line_sender_stop();
}

// A telnet line tells what the client answered about its terminal; a console has no size of
// the caller's to tell, and a COM port or a raw socket nothing at all.
bool fossil_terminal(int8_t port, fossil_terminal_info& info)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    line* l = port_line(port);
    if (l == nullptr || !l->open || l->telnet == nullptr)
        return false;
    line_fill(*l); // the answers, and what they ask for goes out with the sender
    terminal_info_of(l->telnet->terminal(), info);
    return true;
}

} // namespace doorkit
