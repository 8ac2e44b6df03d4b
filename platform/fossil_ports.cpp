// The FOSSIL driver's table of ports and its calls that forward to one line under the lock,
// for both real platforms (platform/line_calls.h).
#include "platform/line_calls.h"

#include <cstdio>

#include "line.h" // the platform's own, through its library's include path

namespace doorkit {

namespace {

line lines[port_count];
char described[port_count][port_description_size];

// What a caller information file passed for each port (DOOR32.SYS passes the descriptor or
// handle of the caller's connection): used when the sysop set no DOOR_COM variable for it.
struct offer {
    bool made;
    line_value value;
};
offer offered[port_count];

} // namespace

std::span<line> lines_all() { return lines; }

line* port_line(int16_t port)
{
    const int index = port - lowest_port;
    if (index < 0 || index >= port_count)
        return nullptr;
    return &lines[index];
}

line* open_line(int8_t port)
{
    line* l = port_line(port);
    return l != nullptr && l->open ? l : nullptr;
}

char* port_description(int16_t port) { return described[port - lowest_port]; }

const line_value* port_offer(int16_t port)
{
    const offer& o = offered[port - lowest_port];
    return o.made ? &o.value : nullptr;
}

bool lines_any_ready()
{
    for (line& l : lines)
        if (l.open && (l.input_count > 0 || !line_carrier(l) || (l.held && line_has_room(l))))
            return true;
    return false;
}

bool fossil_describe_line(int8_t port, char* text, size_t size)
{
    if (port_line(port) == nullptr || size == 0 || port_description(port)[0] == '\0')
        return false;
    std::snprintf(text, size, "%s", port_description(port));
    return true;
}

void fossil_offer_line(int8_t port, fossil_line_kind kind, int handle)
{
    // A serial line that names no descriptor may well be the port's own device.
    if (port_line(port) == nullptr || (handle < 0 && kind == fossil_line_serial))
        return;
    offered[port - lowest_port] =
        offer{true, passed_line_value(handle, kind == fossil_line_telnet)};
}

size_t fossil_transmit(int8_t port, const uint8_t* bytes, size_t count)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    line* l = open_line(port);
    return l != nullptr ? line_transmit(*l, bytes, count) : 0;
}

fossil_line_status fossil_status(int8_t port)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    line* l = open_line(port);
    return l != nullptr ? line_status(*l) : fossil_line_status{};
}

uint8_t fossil_receive(int8_t port)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    line* l = open_line(port);
    return l != nullptr ? line_receive(*l) : 0;
}

void fossil_purge_input(int8_t port)
{
    const std::lock_guard<std::mutex> lock(lines_mutex);
    if (line* l = open_line(port))
        line_purge(*l);
}

void fossil_lower_dtr(int8_t port)
{
    std::unique_lock<std::mutex> lock(lines_mutex);
    if (line* l = open_line(port)) {
        line_drain_held(lock, *l);
        line_hang_up(*l);
    }
}

} // namespace doorkit
