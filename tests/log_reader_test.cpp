#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/log_reader.h"
#include "app/vok_door.h"
#include "platform/dos.h"
#include "platform/sim/sim.h"

using namespace doorkit;
using namespace vok;

namespace {

std::string folded(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// What reading line by line gives: each line cut to the buffer, kept when it holds the text.
std::vector<std::string> reference(const std::string& log, const std::string& needle, bool all)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, std::min<size_t>(end - at, log_line_size - 1));
        if (all || folded(line).find(needle) != std::string::npos)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> read_all(const std::string& log, const std::string& needle, bool all)
{
    sim_reset();
    sim_put_file("TEST.LOG", log);
    const int handle = dos_open("TEST.LOG", dos_open_mode::read_text);
    log_reader_start(handle, needle.c_str());
    std::vector<std::string> lines;
    char line[log_line_size];
    long n;
    while ((n = all ? log_next_line(line, sizeof line) : log_next_candidate(line, sizeof line)) >= 0) {
        // A candidate may hold the text only past what its line keeps; the scan checks again.
        const std::string kept(line, static_cast<size_t>(n));
        if (all || folded(kept).find(needle) != std::string::npos)
            lines.push_back(kept);
    }
    dos_close(handle);
    return lines;
}

} // namespace

TEST(log_reader, hands_out_what_a_line_by_line_read_would)
{
    // Enough lines to cross several blocks, matches on both sides of every boundary, lines
    // longer than the buffer and than a block, NULs, and a last line without its end.
    std::string log;
    for (int i = 0; i < 30000; ++i) {
        log += "01/01/1993 D:\\FILES\\AREA" + std::to_string(i % 7) + "\\FILE" + std::to_string(i) +
               (i % 97 == 0 ? ".chess" : ".zip") + " - USER " + std::to_string(i) + "\n";
        if (i == 5000)
            log += "02/02/1993 " + std::string(300'000, 'x') + "CHESS far out\n";
        if (i == 9000)
            log += "02/03/1993 ChEsS near the start " + std::string(300'000, 'y') + "\n";
        if (i == 12000)
            log += std::string("a\0b CHESS with NULs", 19) + "\n";
    }
    log += "03/03/1993 D:\\F\\LAST.CHESS - NO LINE END";

    for (const std::string& needle : {std::string("CHESS"), std::string("S"), std::string("99 ")}) {
        SCOPED_TRACE(needle);
        EXPECT_EQ(read_all(log, needle, false), reference(log, needle, false));
    }
    const std::vector<std::string> all = read_all(log, "CHESS", true);
    const std::vector<std::string> expected = reference(log, "CHESS", true);
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], expected[i]) << "line " << i;
    EXPECT_TRUE(read_all("", "CHESS", true).empty());
    EXPECT_EQ(read_all("only\n", "ONLY", false), std::vector<std::string>{"only"});
}
