// Reads and writes line-per-field formats from their line tables, keeping lines the kit
// does not understand so they are written back as the BBS wrote them.
#include "kit/formats/line_table.h"

#include <cstdio>
#include <cstring>

#include "kit/session/door_session.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace doorkit {

namespace {

// The longest line any format writes: a kept line, or a number.
constexpr size_t written_line_size = raw_line_size + 16;
// A kept line's text: what a raw_lines slot holds beside its line feed and NUL, as a
// verbatim read of raw_read_size bytes keeps it.
constexpr size_t verbatim_length = raw_read_size - 2;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters of `line` before its line feed.
size_t text_length(const char* line)
{
    const size_t length = std::strlen(line);
    return length > 0 && line[length - 1] == '\n' ? length - 1 : length;
}

// A written line ends at its line feed: a kept line may hold NUL bytes before it.
size_t line_length(const char* line, size_t size)
{
    const void* end = std::memchr(line, '\n', size);
    return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - line) + 1
                          : std::strlen(line);
}

} // namespace

void info_take_node(char* line)
{
    constexpr int64_t most = 65535; // door_session.node is 16 bits
    int64_t node;
    if (info_leading_integer(line, node) && node >= 1 && node <= most)
        kit.file_node = node;
}

void info_read_rows(int handle, const info_row* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        info_read_line(handle, kit.info_line, info_read_size);
        if (rows[i].read != nullptr)
            rows[i].read(rows[i], kit.info_line);
    }
}

void info_write_rows(const char* file_name, const info_row* rows, size_t count)
{
    const int handle =
        dos_open(door_join_path(door_session.info_path, file_name), dos_open_mode::replace_text);
    bool written = handle != dos_no_handle;
    for (size_t i = 0; written && i < count; ++i) {
        // Zeros behind what a writer writes: an empty line must show no stray line feed.
        char line[written_line_size] = {};
        rows[i].write(rows[i], line, sizeof line);
        const size_t length = line_length(line, sizeof line);
        written = dos_write(handle, line, length) == length;
    }
    // A failed replacement leaves the BBS's file whole; only the session's changes are lost.
    if (handle != dos_no_handle && !dos_close(handle))
        written = false;
    if (!written)
        info_report_unwritten(file_name);
}

void info_keep_verbatim(const info_row& row, char* line)
{
    // Whole, NULs and all: the write-back gives the BBS its line as it was.
    size_t length = kit.info_line_length;
    if (length > 0 && line[length - 1] == '\n')
        --length;
    if (length > verbatim_length)
        length = verbatim_length;
    char* slot = row.field.text;
    std::memcpy(slot, line, length);
    slot[length] = '\n'; // a last line without one still goes back as a whole line
    slot[length + 1] = '\0';
}

void info_take_name(const info_row& row, char* line)
{
    if (std::strlen(line) > row.size - 1u)
        line[row.size - 1] = '\0';
    door_capitalise_name(line);
    info_copy(row.field.text, row.size, line);
}

void info_take_text(const info_row& row, char* line)
{
    line[text_length(line)] = '\0';
    info_copy(row.field.text, row.size, line);
}

void info_take_port_at(int8_t& port, const char* line, size_t at_character)
{
    // A line too short to hold the port leaves it at its start-up value: the character
    // there would be one an earlier line left in the buffer.
    if (text_length(line) <= at_character)
        return;
    const char* at = line + at_character;
    if (!is_digit(*at)) {
        // Not a number: the BBSes' doors took the character's distance from the digit 1.
        port = static_cast<int8_t>(*at - '1');
        return;
    }
    // A port above 9 has two digits, and COM10 must not be COM1.
    int64_t number = 0;
    for (; is_digit(*at) && number < 1000; ++at)
        number = number * 10 + (*at - '0');
    port = info_small(number - 1);
}

void info_take_speed(uint32_t& speed, char* line)
{
    int64_t value;
    // A sign before the digits is no speed either: a line has none below 0.
    if (!info_leading_integer(line, value) || value < 0) {
        speed = 0;
        kit.speed_unreadable = 1;
        return;
    }
    constexpr int64_t fastest = 0xFFFFFFFF;
    speed = static_cast<uint32_t>(value > fastest ? fastest : value);
    kit.speed_unreadable = 0;
}

bool info_line_is(const char* line, const char* text)
{
    const size_t length = text_length(line);
    return std::strlen(text) == length && std::strncmp(line, text, length) == 0;
}

int8_t info_small(int64_t value)
{
    return static_cast<int8_t>(value < -128 ? -128 : value > 127 ? 127 : value);
}

void info_put_verbatim(const info_row& row, char* out, size_t size)
{
    const char* slot = row.field.text;
    const size_t length = line_length(slot, raw_line_size);
    const size_t n = length < size ? length : size - 1;
    std::memcpy(out, slot, n);
    out[n] = '\0';
}

void info_put_text(const info_row& row, char* out, size_t size)
{
    std::snprintf(out, size, "%s\n", row.field.text);
}

void info_put_number(char* out, size_t size, int64_t value)
{
    std::snprintf(out, size, "%lld\n", static_cast<long long>(value));
}

void info_put_speed(const uint32_t& speed, char* out, size_t size)
{
    info_put_number(out, size, int64_t{speed});
}

void info_put_port(const int8_t& port, char* out, size_t size)
{
    info_put_number(out, size, port + 1);
}

} // namespace doorkit
