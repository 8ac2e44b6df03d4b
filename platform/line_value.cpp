// Parses DOOR_COM<n>: which transport the caller's line is (device, standard I/O, inherited
// descriptor, TCP) and whether telnet runs on it.
#include "platform/line_value.h"

#include <cstdint>
#include <cstring>

namespace doorkit {

namespace {

constexpr int64_t largest_descriptor = 1'000'000; // far beyond any open file limit

// Copies `size` bytes of `text` into `out` with its NUL; false when they do not fit.
bool copy(char* out, size_t room, const char* text, size_t size)
{
    if (size >= room)
        return false;
    std::memcpy(out, text, size);
    out[size] = '\0';
    return true;
}

int parse_descriptor(const char* text)
{
    if (*text == '\0')
        return -1;
    int64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || value > largest_descriptor)
            return -1;
        value = value * 10 + (*p - '0');
    }
    return static_cast<int>(value);
}

// HOST:PORT, split at the last colon; [HOST] for an IPv6 address.
bool parse_host_port(const char* text, line_value& v)
{
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr || colon == text)
        return false;
    const char* host = text;
    size_t host_size = static_cast<size_t>(colon - text);
    if (host_size > 2 && host[0] == '[' && host[host_size - 1] == ']') {
        ++host;
        host_size -= 2;
    }
    return copy(v.name, sizeof v.name, host, host_size) &&
           copy(v.port, sizeof v.port, colon + 1, std::strlen(colon + 1));
}

bool starts(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

line_value parse_line_value(const char* text)
{
    line_value v{};
    v.descriptor = -1;
    if (starts(text, "telnet:")) {
        v.telnet = true;
        text += 7;
    }
    if (std::strcmp(text, "stdio") == 0) {
        v.kind = line_kind::stdio;
        v.well_formed = true;
    } else if (starts(text, "fd:") || starts(text, "handle:")) {
        // fd:N on POSIX; handle:N, its Windows name, on both.
        v.kind = line_kind::descriptor;
        v.descriptor = parse_descriptor(text + (text[0] == 'f' ? 3 : 7));
        v.well_formed = v.descriptor >= 0;
    } else if (starts(text, "tcp:")) {
        v.kind = line_kind::tcp;
        v.well_formed = parse_host_port(text + 4, v);
    } else {
        v.kind = line_kind::device;
        v.well_formed = copy(v.name, sizeof v.name, text, std::strlen(text));
    }
    if (!v.well_formed) {
        v.name[0] = v.port[0] = '\0';
    }
    return v;
}

line_value passed_line_value(int handle, bool telnet)
{
    line_value v{};
    v.kind = line_kind::descriptor;
    v.telnet = telnet;
    v.descriptor = handle;
    v.well_formed = handle >= 0;
    return v;
}

} // namespace doorkit
