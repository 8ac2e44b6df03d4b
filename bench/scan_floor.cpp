// The scan's floors: what any search must spend to look at every byte of a log once. Counts
// the lines holding a byte (memchr for it, then on past the line's end), over the file read
// in 256 KiB blocks or mapped whole.
//   bench_scan_floor read|map FILE BYTE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t block_size = 256 * 1024;

// Lines of text[0, length) holding c; `from` is where the scan goes on.
size_t count_in(const char* text, size_t length, int c)
{
    size_t lines = 0;
    for (const char* at = text; at < text + length;) {
        const void* hit = std::memchr(at, c, static_cast<size_t>(text + length - at));
        if (hit == nullptr)
            break;
        ++lines;
        const char* next = static_cast<const char*>(hit);
        const void* end = std::memchr(next, '\n', static_cast<size_t>(text + length - next));
        at = end ? static_cast<const char*>(end) + 1 : text + length;
    }
    return lines;
}

size_t by_read(int fd, int c)
{
    static char block[block_size];
    size_t lines = 0, kept = 0;
    for (;;) {
        const ssize_t n = read(fd, block + kept, block_size - kept);
        if (n <= 0)
            break;
        const size_t length = kept + static_cast<size_t>(n);
        const void* last = memrchr(block, '\n', length);
        const size_t whole = last ? static_cast<size_t>(static_cast<const char*>(last) - block) + 1 : length;
        lines += count_in(block, whole, c);
        kept = length - whole;
        std::memmove(block, block + whole, kept);
    }
    return lines + count_in(block, kept, c);
}

size_t by_map(int fd, int c)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size == 0)
        return 0;
    const auto length = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    madvise(map, length, MADV_SEQUENTIAL);
    const size_t lines = count_in(static_cast<const char*>(map), length, c);
    munmap(map, length);
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "map") != 0)) {
        std::fprintf(stderr, "usage: bench_scan_floor read|map FILE BYTE\n");
        return 2;
    }
    const int fd = open(argv[2], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    const int c = static_cast<unsigned char>(argv[3][0]);
    const size_t lines = std::strcmp(argv[1], "read") == 0 ? by_read(fd, c) : by_map(fd, c);
    std::printf("%zu\n", lines);
    return 0;
}
