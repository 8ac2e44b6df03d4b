// The one-liner wall: callers on every node read the last lines of one shared file and add
// their own. The file is the kit's shared data file: read under a shared lock, changed under an
// exclusive one and replaced whole, so that callers who add a line at the same moment on
// different nodes lose nothing and tear nothing.
#pragma once
#include <cstddef>

constexpr int wall_line_size = 128; // one line of the wall with its line feed and terminator
constexpr int wall_kept = 100;      // lines the wall keeps; an older one goes as a new one comes
constexpr int wall_shown = 10;      // lines a caller is shown
constexpr int wall_text_most = 60;  // characters a caller may write

// The last lines of a wall, oldest first, each without its line feed.
struct wall_lines {
    char line[wall_kept][wall_line_size];
    int count;
};

// Reads the last `most` lines (up to wall_kept) of the wall at `path` into `lines`; a wall
// that does not exist yet has none. False when the file cannot be read or is no wall.
bool wall_read(const char* path, int most, wall_lines& lines);
// Adds `line` (no line feed) to the wall at `path`, creating it, and drops the oldest lines
// beyond wall_kept. False when the file cannot be changed.
bool wall_add(const char* path, const char* line);

// The door: shows the wall at `path`, asks for a line and adds it, and ends the session with
// exit code 0.
[[noreturn]] void oneliners(const char* path);
