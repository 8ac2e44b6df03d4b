#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "oneliners.h"

namespace {

// One open wall, locked as asked; unlocked and closed when it goes out of scope.
class locked_wall {
public:
    locked_wall(const char* path, int open_flags, int lock)
    {
        fd_ = open(path, open_flags | O_CLOEXEC, 0664);
        // flock waits while another node holds the wall; a signal may cut the wait short.
        while (fd_ >= 0 && flock(fd_, lock) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
            }
        }
    }
    ~locked_wall()
    {
        if (fd_ >= 0)
            close(fd_); // closing the last descriptor releases the lock
    }
    locked_wall(const locked_wall&) = delete;
    locked_wall& operator=(const locked_wall&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Keeps the last `most` lines of the file in `lines`, as a ring while it reads; `torn` is the
// length of a last line without its line feed, which a writer that died left cut short.
bool read_last_lines(int fd, int most, wall_lines& lines, size_t& torn)
{
    static char ring[wall_kept][wall_line_size];
    long total = 0;    // lines read
    size_t length = 0; // characters kept of the line being read
    size_t raw = 0;    // its bytes in the file
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            char* line = ring[total % most];
            if (buffer[i] == '\n') {
                line[length] = '\0';
                ++total;
                length = raw = 0;
                continue;
            }
            ++raw;
            if (length + 1 < wall_line_size)
                line[length++] = buffer[i];
        }
    }
    torn = raw;
    const long first = total > most ? total - most : 0;
    lines.count = 0;
    for (long i = first; i < total; ++i)
        std::memcpy(lines.line[lines.count++], ring[i % most], wall_line_size);
    return true;
}

bool write_all(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool wall_read(const char* path, int most, wall_lines& lines)
{
    lines.count = 0;
    if (most > wall_kept)
        most = wall_kept;
    if (most < 1)
        return true;
    locked_wall wall(path, O_RDONLY, LOCK_SH);
    if (wall.fd() < 0)
        return errno == ENOENT;
    size_t torn = 0;
    return read_last_lines(wall.fd(), most, lines, torn);
}

bool wall_add(const char* path, const char* line)
{
    // The whole change is made under one exclusive lock: read, add, and cut to wall_kept, so
    // that two nodes never both rewrite the wall from what they read before the other wrote.
    locked_wall wall(path, O_RDWR | O_CREAT, LOCK_EX);
    if (wall.fd() < 0)
        return false;
    static wall_lines lines;
    size_t torn = 0;
    if (!read_last_lines(wall.fd(), wall_kept, lines, torn))
        return false;

    // The new line whole, cut to fit with its line feed.
    char added[wall_line_size];
    size_t length = strnlen(line, wall_line_size - 2);
    std::memcpy(added, line, length);
    added[length++] = '\n';

    if (lines.count < wall_kept) {
        const off_t end = lseek(wall.fd(), -static_cast<off_t>(torn), SEEK_END);
        return end >= 0 && ftruncate(wall.fd(), end) == 0 && write_all(wall.fd(), added, length);
    }

    // Full: write the newest wall_kept - 1 lines and the new one from the start.
    if (lseek(wall.fd(), 0, SEEK_SET) < 0)
        return false;
    for (int i = 1; i < lines.count; ++i) {
        if (!write_all(wall.fd(), lines.line[i], std::strlen(lines.line[i])) ||
            !write_all(wall.fd(), "\n", 1))
            return false;
    }
    if (!write_all(wall.fd(), added, length))
        return false;
    const off_t end = lseek(wall.fd(), 0, SEEK_CUR);
    return end >= 0 && ftruncate(wall.fd(), end) == 0;
}
