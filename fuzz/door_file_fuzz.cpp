// One of the door's own inputs (vok_door.cfg, ignore.cfg, a log) replaced by the fuzzer's
// bytes, in a whole session where the caller searches the download log.
#include "fuzz/fuzz_board.h"

#if defined(STRETCH_RUNS)
namespace {

// The log reader works in blocks of 256 KiB and cuts lines past them: inputs of the
// fuzzer's usual size never get there. So a byte 0xFE and a count n stand for the bytes
// since the last such pair (or the start; right after one, what it repeated) repeated
// until n KiB more have come; 0xFE 0x00 is the byte 0xFE itself. A repeated line makes a
// log of many blocks, a repeated piece of a line makes a line longer than a block.
constexpr uint8_t stretch = 0xFE;
constexpr size_t stretch_unit = 1024;
constexpr size_t stretched_max = 1024 * 1024;

std::string stretched(const uint8_t* data, size_t size)
{
    std::string text;
    std::string repeated;
    size_t piece = 0; // where the bytes a stretch repeats begin
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != stretch || i + 1 == size) {
            text += static_cast<char>(data[i]);
            continue;
        }
        const size_t count = data[++i];
        if (count == 0) {
            text += static_cast<char>(stretch);
            continue;
        }
        if (piece < text.size())
            repeated = text.substr(piece);
        size_t more = std::min(count * stretch_unit, stretched_max - std::min(text.size(), stretched_max));
        while (!repeated.empty() && more > 0) {
            const size_t n = std::min(more, repeated.size());
            text.append(repeated, 0, n);
            more -= n;
        }
        piece = text.size();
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
    fuzz_run_door(files, {caller_sends(10, "d"), caller_sends(20, "c\r"), caller_sends(40, "    "),
                          caller_sends(60, " ")});
    return 0;
}
