// The long listing's anchor: writes a file to standard output as cat would, but stops after
// every page prompt in it until one byte comes on standard input, as a caller answers.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool write_all(const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, count);
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_round_trips FILE PROMPT\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr)
        return 1;
    std::string data;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        data.append(chunk, n);
    std::fclose(file);
    const std::string prompt = argv[2];
    size_t from = 0;
    for (size_t at; (at = data.find(prompt, from)) != std::string::npos; from = at) {
        at += prompt.size();
        if (!write_all(data.data() + from, at - from))
            return 1;
        char answer;
        if (read(STDIN_FILENO, &answer, 1) != 1)
            return 1;
    }
    return write_all(data.data() + from, data.size() - from) ? 0 : 1;
}
