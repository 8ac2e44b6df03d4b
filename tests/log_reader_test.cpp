// The log reader: lines found across blocks and windows, Ctrl-Z ends, polls between blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/log_reader.h"
#include "app/vok_door.h"
#include "platform/dos.h"
#include "platform/sim/sim.h"
#include "tests/log_lines.h"

using namespace doorkit;
using namespace vok;

namespace {

// `view_size`: the platform's windows may be smaller than the reader asks for.
std::vector<std::string> read_all(const std::string& log, const std::string& needle, bool all,
                                  size_t view_size = dos_view_size)
{
    // Each call begins on a reset platform, so the window size and the file of the call before do
    // not carry over into this one.
    sim_reset();
    sim().faults.view_size = view_size;
    sim_put_file("TEST.LOG", log);
    // Binary mode hands the reader the raw bytes. The logs read through here end their lines with
    // a bare LF and hold neither CR nor Ctrl-Z, which is why log_reference can cut at LF alone and
    // still be right.
    const int handle = dos_open("TEST.LOG", dos_open_mode::read_binary);
    std::vector<std::string> lines = log_read(handle, needle, all);
    dos_close(handle);
    return lines;
}

} // namespace

TEST(log_reader, hands_out_what_a_line_by_line_read_would)
{
    const std::string log = log_across_windows();
    // CHESS is held by about one generated line in 97 and S by each of them (FILES). No line holds
    // "99 ", since a 99 is followed there by another digit, a dot or the line's end, so both lists
    // must come out empty.
    for (const std::string& needle : {std::string("CHESS"), std::string("S"), std::string("99 ")}) {
        SCOPED_TRACE(needle);
        EXPECT_EQ(read_all(log, needle, false), log_reference(log, needle, false));
    }
    // With windows of 4096 bytes the lines of more than 50,000 characters reach over at least
    // twelve windows, and a needle can be split between two of them far more often.
    EXPECT_EQ(read_all(log, "CHESS", false, 4096), log_reference(log, "CHESS", false));
    EXPECT_EQ(read_all(log, "CHESS", true, 4096), log_reference(log, "CHESS", true));
    const std::vector<std::string> all = read_all(log, "CHESS", true);
    const std::vector<std::string> expected = log_reference(log, "CHESS", true);
    // The count is asserted before the loop, so that indexing `expected` stays in range. The loop
    // then stops at the first line that differs and names it by its number.
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], expected[i]) << "line " << i;
    // An empty log gives no line at all, and a log of one ended line gives one, with no empty line
    // after its LF.
    EXPECT_TRUE(read_all("", "CHESS", true).empty());
    EXPECT_EQ(read_all("only\n", "ONLY", false), std::vector<std::string>{"only"});
}

namespace {

// Callers skip a path that scan_path_available refuses: running vector instructions the processor
// lacks would end the test program.
constexpr scan_path all_paths[] = {scan_path::portable, scan_path::sse2, scan_path::avx2};

// Every flagged place, found by calling from just past the last one.
std::vector<size_t> flags(const needle_plan& plan, const std::string& text, scan_path path)
{
    std::vector<size_t> found;
    // find_candidate answers with an offset from where it was told to start, so `from` is added
    // back. After a hit at offset 2 from 0, the next call starts at 3; a hit at its offset 1 is
    // place 4. An answer at or past the end of the rest means nothing was found.
    for (size_t from = 0; from < text.size();) {
        const size_t at = find_candidate(plan, text.data() + from, text.size() - from, path);
        if (from + at >= text.size())
            break;
        found.push_back(from + at);
        from += at + 1;
    }
    return found;
}

// A plan chosen by hand, so each shape is sure to be tried.
needle_plan plan_of(const char* needle, bool pair, size_t first_at, size_t second_at)
{
    needle_plan plan;
    // plan_needle fills in the needle's text and length; the fields set after it replace the
    // choice it made. `first` and `second` are taken from `needle` as given, not from its
    // upper-case copy, so a needle passed here must already be in upper case.
    plan_needle(plan, needle, "", 0);
    plan.pair = pair;
    plan.first_at = pair ? first_at : 0;
    plan.second_at = pair ? second_at : 0;
    // A plan for one byte keeps both places at 0 even when the byte comes from further in: for
    // "QW@Z" with first_at 2, both `first` and `second` are '@' and both places are 0.
    plan.first = static_cast<uint8_t>(needle[first_at]);
    plan.second = static_cast<uint8_t>(needle[pair ? second_at : first_at]);
    return plan;
}

// What a line-by-line read in text mode gives: every line, or those holding the needle.
std::vector<std::string>
text_mode_lines(const std::string& log, const std::string& needle, bool all)
{
    sim_reset();
    sim_put_file("TEST.LOG", log);
    const int handle = dos_open("TEST.LOG", dos_open_mode::read_text);
    std::vector<std::string> lines;
    std::string line;
    char piece[4096];
    size_t n;
    bool open_line = false;
    // The line is cut first and searched afterwards, so a needle past the first log_line_size - 1
    // characters does not count.
    auto keep = [&] {
        line = line.substr(0, log_line_size - 1);
        if (all || log_folded(line).find(needle) != std::string::npos)
            lines.push_back(line);
        line.clear();
        open_line = false;
    };
    // A piece without an LF at its end is only part of a line, so pieces are joined until the LF
    // comes. `open_line` remembers a line still waiting for its LF, which is then kept after the
    // loop.
    while ((n = dos_read_line(handle, piece, sizeof piece)) > 0) {
        open_line = true;
        if (piece[n - 1] == '\n') {
            line.append(piece, n - 1);
            keep();
        } else {
            line.append(piece, n);
        }
    }
    if (open_line)
        keep();
    dos_close(handle);
    return lines;
}

std::vector<std::string>
raw_read(const std::string& log, const std::string& needle, bool all, scan_path path)
{
    sim_reset();
    sim_put_file("TEST.LOG", log);
    const int handle = dos_open("TEST.LOG", dos_open_mode::read_binary);
    log_reader_start(handle, needle.c_str());
    log_reader_use(path);
    std::vector<std::string> lines;
    char line[log_line_size];
    long n;
    // Unlike log_read, this makes no second check of the needle: what log_next_candidate hands out
    // is compared as it stands.
    while ((n = all ? log_next_line(line, sizeof line) : log_next_candidate(line, sizeof line)) >=
           0)
        lines.emplace_back(line, static_cast<size_t>(n));
    dos_close(handle);
    // The path is put back to the best one, because log_read chooses none itself and would go on
    // with the path of this case.
    log_reader_use(best_scan_path());
    return lines;
}

} // namespace

TEST(needle_scan, every_path_flags_the_places_the_portable_one_does)
{
    // Needles at every place around the vector steps' edges, in both cases, beside bytes that
    // a careless fold would take for them (@ and `, CP437's 0xC1 and 0xE1), and lone carriage
    // returns at the edges as well as CR LF pairs.
    std::vector<std::string> texts;
    for (size_t at = 0; at < 140; ++at) {
        std::string text(140, '.');
        // Near the end the piece is shortened to what fits: at place 138 only "qW" goes in, so
        // each text stays 140 bytes long.
        text.replace(at, std::min<size_t>(4, 140 - at), std::string("qW@z").substr(0, 140 - at));
        texts.push_back(text);
        std::string lone = text;
        lone[at] = '\r';
        texts.push_back(lone);
        std::string pair = std::string(140, 'x');
        pair[at] = '\r';
        if (at + 1 < 140)
            pair[at + 1] = '\n';
        texts.push_back(pair);
    }
    // The seed is fixed, so a failure comes back on the next run. The letter is picked with the
    // upper bits, as the low bits of such a generator repeat after a short cycle, and the closing
    // NUL of `alphabet` is left out. Lengths run from 0 to 149, each twice.
    uint32_t seed = 12345;
    const char alphabet[] = "QqWw@`zZ\r\n\xC1\xE1 .";
    for (int t = 0; t < 300; ++t) {
        std::string text(static_cast<size_t>(t % 150), ' ');
        for (char& c : text) {
            seed = seed * 1103515245 + 12345;
            c = alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        texts.push_back(text);
    }
    // Single bytes from the needle's start and from its middle, pairs three places and one place
    // apart with the second byte after or before the first, and a byte above 7Fh.
    const needle_plan plans[] = {
        plan_of("QW@Z", false, 0, 0),
        plan_of("QW@Z", false, 2, 2),
        plan_of("QW@Z", true, 0, 3),
        plan_of("QW@Z", true, 3, 0),
        plan_of("QW@Z", true, 1, 2),
        plan_of("QW@Z", true, 2, 1),
        plan_of("\xC1", false, 0, 0),
    };
    for (const needle_plan& plan : plans)
        for (const std::string& text : texts) {
            // The portable path is the measure for the others; what it must find itself is written
            // out by hand at the end of the test.
            const std::vector<size_t> expected = flags(plan, text, scan_path::portable);
            for (scan_path path : all_paths) {
                if (!scan_path_available(path))
                    continue;
                ASSERT_EQ(flags(plan, text, path), expected)
                    << "path " << static_cast<int>(path) << " first_at " << plan.first_at
                    << " second_at " << plan.second_at << " text " << testing::PrintToString(text);
            }
        }
    // The fold: both cases of a letter, and nothing else.
    const needle_plan q = plan_of("Q", false, 0, 0);
    // D1h and F1h are Q and q with the top bit set, and '1' is q without its 40h bit: none of them
    // may be taken for the letter at places 0, 2, 4 and 5.
    EXPECT_EQ(flags(q, "q Q \x51\x71 \xD1\xF1 1", scan_path::portable),
              (std::vector<size_t>{0, 2, 4, 5}));
    const needle_plan at_sign = plan_of("@", false, 0, 0);
    EXPECT_EQ(flags(at_sign, "`@`", scan_path::portable), std::vector<size_t>{1});
}

TEST(needle_scan, the_rarest_bytes_of_the_log_are_chosen)
{
    // In a log of .ZIP files Z is everywhere; Q is nowhere.
    std::string sample;
    for (int i = 0; i < 5000; ++i)
        sample += "01/01/1993 D:\\FILES\\GAMES\\FILE" + std::to_string(i) + ".ZIP - PETER PAN\r\n";
    needle_plan plan;
    plan_needle(plan, "ZIPQ", sample.data(), sample.size());
    EXPECT_FALSE(plan.pair); // Q never occurs: it is looked for alone
    EXPECT_EQ(plan.first, 'Q');
    // Every byte common: the two rarest go together (once a line, twice; I and P come three
    // times).
    plan_needle(plan, "PIZF", sample.data(), sample.size());
    EXPECT_TRUE(plan.pair);
    EXPECT_EQ(plan.first, 'Z');
    EXPECT_EQ(plan.first_at, 2u);
    EXPECT_EQ(plan.second, 'F');
    EXPECT_EQ(plan.second_at, 3u);
    // With an empty sample there is nothing to count; this checks only that the needle is kept in
    // upper case.
    plan_needle(plan, "ab", "", 0);
    EXPECT_EQ(std::string(plan.text, plan.length), "AB");
}

TEST(log_reader, raw_bytes_give_the_lines_of_a_text_mode_read)
{
    // The x's stop seven bytes short of 262,144. After them "CH\rESS\r\n" puts its closing CR on
    // the last byte before that mark and its LF just past it; "012345" and a Ctrl-Z put the Ctrl-Z
    // on that same last byte.
    const std::string block_edge(256 * 1024 - 7, 'x');
    // Lines full of the needle's letters, so that two of them are looked for at a distance.
    std::string common;
    for (int i = 0; i < 4000; ++i)
        common += "SEHC HESC ECHS SCHE\r\n";
    struct log_case {
        const char* what;
        std::string log;
    } cases[] = {
        {"CR LF lines", "01 A\\CHESS.ZIP - ME\r\n02 A\\B.ZIP - chess\r\n03 none\r\n"},
        {"a carriage return inside the needle",
         "01 A\\CH\rESS.ZIP - ME\r\n02 C\rH\rE\rS\rS\r\n03 x\r\n"},
        {"carriage returns alone and doubled", "\r\r\nCHESS\r\r\r\n\r\n\rCHESS\n\r"},
        {"a Ctrl-Z inside the second line",
         "01 first\r\n02 A\\UP\x1a.ZIP - X\r\n03 A\\CHESS - Y\r\n"},
        {"a Ctrl-Z before a carriage return inside a line", "CH\x1a\rESS\r\nCHESS\r\n"},
        {"a closing Ctrl-Z and its tail", "CHESS 1\r\nCHESS 2\x1a\r\n\x1a\r\n\x1a\x1a"},
        {"a closing Ctrl-Z at a line's start", "CHESS 1\r\n\x1a"},
        {"a Ctrl-Z, CRs and LFs, then more text", "CHESS 1\x1a\r\n\r\n\x1a\r\nCHESS 2\r\n"},
        {"the last line without its end", "CHESS 1\r\nCHESS 2"},
        {"a last line of a carriage return only", "CHESS 1\nCH\r"},
        {"a carriage return at a block's edge", block_edge + "CH\rESS\r\n" + "CHESS\r\n"},
        {"a Ctrl-Z at a block's edge",
         block_edge + "012345\x1a\r\n\r\n" + std::string(300'000, '\n') + "CHESS\r\n"},
        {"a closing Ctrl-Z past a block",
         block_edge + "CHESS\r\n" + std::string(300'000, '\r') + "\x1a\r\n"},
        {"a line longer than a block with carriage returns",
         std::string(300'000, '\r') + "CHESS\r\n" + "after CHESS\r\n"},
        {"carriage returns inside the needle where its letters are common",
         common + "CH\rESS\r\nC\rH\rE\rS\rS\r\nCHE\r\nSS\r\n\rCHESS\r\n" + common + "chess\r\n"},
        {"a long line cut before its needle", std::string(2000, 'y') + "CHESS\r\nCHESS\r\n"},
    };
    // Each log is read both ways on each path the machine has: every line, and the candidates
    // alone.
    for (const log_case& c : cases)
        for (scan_path path : all_paths) {
            if (!scan_path_available(path))
                continue;
            SCOPED_TRACE(std::string(c.what) + ", path " + std::to_string(static_cast<int>(path)));
            EXPECT_EQ(raw_read(c.log, "CHESS", true, path), text_mode_lines(c.log, "CHESS", true));
            EXPECT_EQ(raw_read(c.log, "CHESS", false, path),
                      text_mode_lines(c.log, "CHESS", false));
        }
}
