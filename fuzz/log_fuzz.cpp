// The log's lines and the caller's search text from the fuzzer, through the log reader and
// the match display: the search of a session, with the kit started by its first call as in
// any door, and no more of the session around it (the questions, the total), which other
// targets cover and which cost more than the search.
#include <cstring>

#include "fuzz/fuzz_board.h"

namespace {

// The log reader looks at a log through windows and cuts lines past them. The platform's
// windows here are of 4 KiB, not of a MiB: the reader's edges come with logs of a few
// windows, which the fuzzer runs a thousand times faster.
constexpr size_t fuzz_view_size = 4096;

// Inputs of the fuzzer's usual size still never get past a few windows. So a byte 0xFE and a
// count n stand for the last byte (n below 128) or the last line, its line feed included
// (n from 128), repeated until n mod 128 times 256 bytes more have come; 0xFE 0x00 is the
// byte 0xFE itself. A repeated byte makes a line longer than a window, a repeated line a log
// of many windows.
constexpr uint8_t stretch = 0xFE;
constexpr uint8_t stretch_line = 0x80;
constexpr size_t stretch_unit = 256;
constexpr size_t stretched_max = 10 * fuzz_view_size; // past several windows, a line longer
                                                       // than one, and the reader's buffer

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

char search_text[search_text_size];

// The search of one session: the caller answers two page prompts and quits at the third.
void search()
{
    load_ignore_list();
    const int log = dos_open("DOWNLOAD.LOG", dos_open_mode::read_binary);
    search_log(log, search_text, log_download);
    dos_close(log);
    door_shutdown(0, 0);
}

} // namespace

// The input's first line is what the caller types (what the door's input keeps of it: up to
// 30 characters from blank to DEL), the rest is the log.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* line_end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    const size_t typed = line_end ? static_cast<size_t>(line_end - data) : size;
    size_t kept = 0;
    for (size_t i = 0; i < typed && kept < search_text_size - 1; ++i)
        if (data[i] >= 0x20 && data[i] <= 0x7F)
            search_text[kept++] = static_cast<char>(data[i]);
    if (kept == 0)
        search_text[kept++] = 'c'; // the door searches for no empty text
    search_text[kept] = '\0';
    const size_t log = typed < size ? typed + 1 : size;

    std::map<std::string, std::string> files = fuzz_board();
    files["DOWNLOAD.LOG"] = stretched(data + log, size - log);
    fuzz_run(std::move(files), {caller_sends(0, "  q")}, search, fuzz_view_size);
    return 0;
}
