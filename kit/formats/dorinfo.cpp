// DORINFOx.DEF: twelve lines, one value to a line; never written back.
#include <cstdio>
#include <cstring>

#include "kit/formats/formats.h"
#include "kit/formats/line_table.h"
#include "kit/session/door_session.h"

namespace {

// Reads a name line into `info_line`, in the kit's name form, and appends at most
// `length` characters of it to `field`.
void append_name(int handle, char* field, size_t field_size, size_t length)
{
    info_read_line(handle, info_line, info_read_size);
    door_capitalise_name(info_line);
    if (std::strlen(info_line) > length)
        info_line[length] = '\0';
    const size_t used = std::strlen(field);
    info_copy(field + used, field_size - used, info_line);
}

void append_blank(char* field, size_t field_size)
{
    const size_t used = std::strlen(field);
    info_copy(field + used, field_size - used, " ");
}

long leading_integer_or(const char* line, long fallback)
{
    long value = fallback;
    info_leading_integer(line, value);
    return value;
}

} // namespace

const char* door_dorinfo_name()
{
    std::snprintf(info_line, sizeof info_line, "DORINFO%d.DEF", door_session.dorinfo_node);
    return info_line;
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

    info_read_line(handle, info_line, info_read_size);
    // Only the digit after COM counts: COM1 is port 0, COM0 is -1. A shorter line has none,
    // and what an earlier line left behind in the buffer must not count.
    const char digit = std::strlen(info_line) > 3 ? info_line[3] : '\0';
    s.port = static_cast<int8_t>(digit - '1');

    info_read_line(handle, info_line, info_read_size);
    s.baud_rate = static_cast<uint16_t>(leading_integer_or(info_line, s.baud_rate));

    info_read_line(handle, info_line, info_read_size);
    info_keep_verbatim(info_kept(6, s.raw_lines[1]), info_line);

    s.user_name[0] = '\0';
    append_name(handle, s.user_name, sizeof s.user_name, 17);
    append_blank(s.user_name, sizeof s.user_name);
    append_name(handle, s.user_name, sizeof s.user_name, 17);
    s.location[0] = '\0';
    append_name(handle, s.location, sizeof s.location, 25);

    info_read_line(handle, info_line, info_read_size);
    s.ansi = info_line[0] != '0';

    info_read_line(handle, info_line, info_read_size);
    s.security_level = static_cast<uint16_t>(leading_integer_or(info_line, 0));
    info_read_line(handle, info_line, info_read_size);
    s.time_left = static_cast<int16_t>(leading_integer_or(info_line, 0));
}
