// What the log reader must hand out, for its tests on both platforms: a log that crosses
// every edge of its windows, and what a line-by-line read of it gives.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "app/log_reader.h"
#include "app/vok_door.h"
#include "platform/dos.h"

inline std::string log_folded(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Each line cut to the door's buffer, kept when it holds `needle` (upper case) or `all`.
inline std::vector<std::string>
log_reference(const std::string& log, const std::string& needle, bool all)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, std::min<size_t>(end - at, vok::log_line_size - 1));
        if (all || log_folded(line).find(needle) != std::string::npos)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Enough lines to cross several windows, matches on both sides of every edge, lines longer
// than the buffer and than a window, NULs, and a last line without its end.
inline std::string log_across_windows()
{
    constexpr size_t past_a_window = doorkit::dos_view_size + 50'000;
    std::string log;
    for (int i = 0; i < 30000; ++i) {
        log += "01/01/1993 D:\\FILES\\AREA" + std::to_string(i % 7) + "\\FILE" + std::to_string(i) +
               (i % 97 == 0 ? ".chess" : ".zip") + " - USER " + std::to_string(i) + "\n";
        if (i == 5000)
            log += "02/02/1993 " + std::string(past_a_window, 'x') + "CHESS far out\n";
        if (i == 9000)
            log += "02/03/1993 ChEsS near the start " + std::string(past_a_window, 'y') + "\n";
        if (i == 12000)
            log += std::string("a\0b CHESS with NULs", 19) + "\n";
    }
    return log + "03/03/1993 D:\\F\\LAST.CHESS - NO LINE END";
}

// The lines the reader hands out from the open log `handle`: every line, or those that hold
// `needle` (upper case), which the scan checks again as the door does.
inline std::vector<std::string> log_read(int handle, const std::string& needle, bool all)
{
    vok::log_reader_start(handle, needle.c_str());
    std::vector<std::string> lines;
    char line[vok::log_line_size];
    long n;
    while ((n = all ? vok::log_next_line(line, sizeof line)
                    : vok::log_next_candidate(line, sizeof line)) >= 0) {
        // A candidate may hold the text only past what its line keeps.
        const std::string kept(line, static_cast<size_t>(n));
        if (all || log_folded(kept).find(needle) != std::string::npos)
            lines.push_back(kept);
    }
    return lines;
}
