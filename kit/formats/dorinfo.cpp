// DORINFOx.DEF: twelve lines, one value to a line; never written back.
#include <cstdio>
#include <cstring>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"
#include "platform/dos.h"

namespace doorkit {

namespace {

// Reads a name line into `info_line`, in the kit's name form, and appends at most
// `length` characters of it to `field`.
void append_name(int handle, char* field, size_t field_size, size_t length)
{
    info_read_line(handle, kit.info_line, info_read_size);
    door_capitalise_name(kit.info_line);
    if (std::strlen(kit.info_line) > length)
        kit.info_line[length] = '\0';
    const size_t used = std::strlen(field);
    info_copy(field + used, field_size - used, kit.info_line);
}

void append_blank(char* field, size_t field_size)
{
    const size_t used = std::strlen(field);
    info_copy(field + used, field_size - used, " ");
}

int64_t leading_integer_or(const char* line, int64_t fallback)
{
    int64_t value = fallback;
    info_leading_integer(line, value);
    return value;
}

// Whether the `length` characters at `text` are `upper` (in upper case) in either case.
bool same_name(const char* text, const char* upper, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const char c =
            text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i])
            return false;
    }
    return true;
}

// Whether `name` is DORINFOx.DEF as a host writes it for a node: x a node number, or one
// letter (hosts run out of digits at node 10). The node number, or 0 for a letter.
bool dorinfo_name(const char* name, int64_t& node)
{
    constexpr size_t prefix = 7; // DORINFO
    const size_t length = std::strlen(name);
    if (length < prefix + 5 || !same_name(name, "DORINFO", prefix) ||
        !same_name(name + length - 4, ".DEF", 4))
        return false;
    const char* x = name + prefix;
    const size_t x_length = length - prefix - 4;
    const bool letter =
        x_length == 1 && ((x[0] >= 'A' && x[0] <= 'Z') || (x[0] >= 'a' && x[0] <= 'z'));
    if (letter) {
        node = 0;
        return true;
    }
    constexpr size_t most_digits = 3;
    if (x_length > most_digits)
        return false;
    node = 0;
    for (size_t i = 0; i < x_length; ++i) {
        if (x[i] < '0' || x[i] > '9')
            return false;
        node = node * 10 + (x[i] - '0');
    }
    return true;
}

} // namespace

const char* door_dorinfo_name()
{
    std::snprintf(kit.info_line, sizeof kit.info_line, "DORINFO%d.DEF", door_session.dorinfo_node);
    return kit.info_line;
}

void door_read_dorinfo(int handle)
{
    door_session_record& s = door_session;

    s.system_name[0] = '\0';
    append_name(handle, s.system_name, sizeof s.system_name, 39);
    s.sysop_name[0] = '\0';
    append_name(handle, s.sysop_name, sizeof s.sysop_name, 19);
    append_blank(s.sysop_name, sizeof s.sysop_name);
    append_name(handle, s.sysop_name, sizeof s.sysop_name, 19);

    info_read_line(handle, kit.info_line, info_read_size);
    // Only the digit after COM counts: COM1 is port 0, COM0 is -1. A shorter line has none,
    // and what an earlier line left behind in the buffer must not count.
    const char digit = std::strlen(kit.info_line) > 3 ? kit.info_line[3] : '\0';
    s.port = static_cast<int8_t>(digit - '1');

    info_read_line(handle, kit.info_line, info_read_size);
    info_take_speed(s.baud_rate, kit.info_line);

    info_read_line(handle, kit.info_line, info_read_size);
    info_keep_verbatim(info_kept(6, s.carried.raw_lines[1]), kit.info_line);

    s.user_name[0] = '\0';
    append_name(handle, s.user_name, sizeof s.user_name, 17);
    append_blank(s.user_name, sizeof s.user_name);
    append_name(handle, s.user_name, sizeof s.user_name, 17);
    s.location[0] = '\0';
    append_name(handle, s.location, sizeof s.location, 25);

    info_read_line(handle, kit.info_line, info_read_size);
    s.ansi = kit.info_line[0] != '0';

    info_read_line(handle, kit.info_line, info_read_size);
    s.security_level = static_cast<uint16_t>(leading_integer_or(kit.info_line, 0));
    info_read_line(handle, kit.info_line, info_read_size);
    s.time_left = static_cast<int16_t>(leading_integer_or(kit.info_line, 0));
}

const char* door_lone_dorinfo_name()
{
    if (kit.dorinfo_node_named)
        return nullptr;
    // A name longer than any DORINFOx.DEF is cut to this and is then none.
    char found[16];
    char lone[sizeof found];
    int64_t node = 0;
    int count = 0;
    bool more =
        dos_find_first(door_join_path(door_session.info_path, "DORINFO*.DEF"), found, sizeof found);
    for (; more; more = dos_find_next(found, sizeof found)) {
        int64_t found_node;
        if (std::strlen(found) + 1 < sizeof found && dorinfo_name(found, found_node)) {
            info_copy(lone, sizeof lone, found);
            node = found_node;
            ++count;
        }
    }
    if (count != 1)
        return nullptr;
    kit.dorinfo_lone_node = node;
    info_copy(kit.info_line, sizeof kit.info_line, lone);
    return kit.info_line;
}

void door_read_lone_dorinfo(int handle)
{
    door_read_dorinfo(handle);
    // A number names the node outright; 0 and letters mean other nodes to different hosts.
    const int64_t node = kit.dorinfo_lone_node;
    if (node >= 1 && node <= 255)
        door_session.dorinfo_node = static_cast<uint8_t>(node);
}

} // namespace doorkit
