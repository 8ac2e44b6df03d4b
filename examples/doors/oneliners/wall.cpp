#include <doorkit/door.h>

#include <cstring>

#include "oneliners.h"

namespace {

// The wall's file as it lies on disk. A wall the door wrote fills a quarter of it at most; a
// longer file is none the door wrote, and is not taken for its wall.
constexpr size_t wall_file_most = wall_kept * wall_line_size * 4;
char wall_file[wall_file_most];

// The newest lines of the file, wall_kept + 1 of them at most: where each starts, and where
// the last that ends in a line feed ends. A last line without one is what a writer that died
// left cut short, and is no line.
struct line_starts {
    static constexpr int ring = wall_kept + 1;
    size_t start[ring];
    int total = 0;  // whole lines in the file
    size_t end = 0; // the byte after the last whole line
    size_t of(int line) const { return start[line % ring]; }
};

line_starts whole_lines(const char* data, size_t length)
{
    line_starts lines;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (data[i] != '\n')
            continue;
        lines.start[lines.total++ % line_starts::ring] = start;
        start = lines.end = i + 1;
    }
    return lines;
}

// The line from `start`, cut to fit a wall line.
void copy_line(const char* data, size_t start, char (&line)[wall_line_size])
{
    size_t length = 0;
    for (; data[start + length] != '\n' && length + 1 < wall_line_size; ++length)
        line[length] = data[start + length];
    line[length] = '\0';
}

} // namespace

bool wall_read(const char* path, int most, wall_lines& lines)
{
    lines.count = 0;
    if (most > wall_kept)
        most = wall_kept;
    size_t length = 0;
    if (door_data_read(path, wall_file, sizeof wall_file, length) != door_data_result::done)
        return false;
    const line_starts whole = whole_lines(wall_file, length);
    for (int i = whole.total > most ? whole.total - most : 0; i < whole.total; ++i)
        copy_line(wall_file, whole.of(i), lines.line[lines.count++]);
    return true;
}

bool wall_add(const char* path, const char* line)
{
    // One change under the wall's exclusive lock: read, add, cut to wall_kept lines, replace.
    // Two nodes never both rewrite the wall from what they read before the other wrote.
    const auto add = [line](char* data, size_t& length, size_t size) {
        const line_starts whole = whole_lines(data, length);
        // The newest wall_kept - 1 whole lines stay, then the new one.
        const int first = whole.total >= wall_kept ? whole.total - (wall_kept - 1) : 0;
        const size_t from = whole.total == 0 ? 0 : whole.of(first);
        length = whole.end - from;
        std::memmove(data, data + from, length);
        const size_t added = strnlen(line, wall_line_size - 2);
        if (length + added + 1 > size)
            return false;
        std::memcpy(data + length, line, added);
        length += added;
        data[length++] = '\n';
        return true;
    };
    return door_data_update(path, wall_file, sizeof wall_file, add) == door_data_result::done;
}
