// What a DOOR_COM<n> value says the line is. Pure: the text in, a plain description out;
// nothing is opened or looked up.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

enum class line_kind : uint8_t {
    device,     // a path: serial tty or pty; on Windows a COM port's name
    stdio,      // standard input and output (POSIX only)
    descriptor, // fd:N or handle:N, inherited from the BBS
    tcp,        // tcp:HOST:PORT, connected by the door
};

constexpr size_t line_name_size = 4096; // a device's path or a host name, with its NUL
constexpr size_t line_port_size = 64;   // a port number or service name, with its NUL

struct line_value {
    line_kind kind;
    bool telnet;      // "telnet:" came first
    bool well_formed; // false: fd: or handle: without a number, tcp: without HOST:PORT, a
                      // name too long
    int descriptor;   // fd:N and handle:N: N; -1 otherwise (a passed line keeps the handle as
                      // given)
    char name[line_name_size]; // the device's path, or the host (an IPv6 one without brackets)
    char port[line_port_size]; // tcp: the port or service
};

line_value parse_line_value(const char* text);

// The line a BBS passed as descriptor `handle` (DOOR32.SYS): the value "fd:N" or
// "telnet:fd:N" would parse to, with the handle kept as given even when it names none.
line_value passed_line_value(int handle, bool telnet);

} // namespace doorkit
