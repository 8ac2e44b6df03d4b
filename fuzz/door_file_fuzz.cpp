// One of the door's own inputs (vok_door.cfg, ignore.cfg, a log) replaced by the fuzzer's
// bytes, in a whole session where the caller searches the download log.
#include <cstring>

#include "fuzz/fuzz_board.h"

#if defined(STRETCH_RUNS)
namespace {

// The log reader works in blocks of 256 KiB and cuts lines past them: inputs of the
// fuzzer's usual size never get there. So a byte 0xFE and a count n stand for the last
// byte (n below 128) or the last line, its line feed included (n from 128), repeated until
// n mod 128 times 4 KiB more have come; 0xFE 0x00 is the byte 0xFE itself. A repeated byte
// makes a line longer than a block, a repeated line a log of many blocks.
constexpr uint8_t stretch = 0xFE;
constexpr uint8_t stretch_line = 0x80;
constexpr size_t stretch_unit = 4096;
constexpr size_t stretched_max = 640 * 1024; // past two blocks, and a line longer than one

std::string last_line(const std::string& text)
{
    const size_t end = text.size();
    const size_t before =
        end >= 2 && text[end - 1] == '\n' ? text.rfind('\n', end - 2) : text.rfind('\n');
    return text.substr(before == std::string::npos ? 0 : before + 1);
}

std::string stretched(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != stretch || i + 1 == size) {
            text += static_cast<char>(data[i]);
            continue;
        }
        const uint8_t count = data[++i];
        if (count == 0) {
            text += static_cast<char>(stretch);
            continue;
        }
        const std::string repeated = count & stretch_line
                                         ? last_line(text)
                                         : text.substr(text.empty() ? 0 : text.size() - 1);
        const size_t more = std::min((count & 0x7F) * stretch_unit,
                                     stretched_max - std::min(text.size(), stretched_max));
        if (repeated.empty() || more == 0)
            continue;
        // Copied in doubling runs: byte by byte, the harness cost more than the door's run.
        const size_t start = text.size();
        text.resize(start + more);
        char* out = text.data() + start;
        size_t filled = std::min(more, repeated.size());
        std::memcpy(out, repeated.data(), filled);
        while (filled < more) {
            const size_t n = std::min(filled, more - filled);
            std::memcpy(out + filled, out, n);
            filled += n;
        }
    }
    return text;
}

} // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, std::string> files = fuzz_board();
#if defined(STRETCH_RUNS)
    files[DOOR_FILE] = stretched(data, size);
#else
    files[DOOR_FILE] = std::string(reinterpret_cast<const char*>(data), size);
#endif
    fuzz_run_door(files,
                  {caller_sends(10, "d"),
                   caller_sends(20, "c\r"),
                   caller_sends(40, "    "),
                   caller_sends(60, " ")});
    return 0;
}
