// DOS text mode as every platform must read it: one table of files and what a reader sees
// of them, run against the simulated platform and the real one alike.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"

using namespace doorkit;

namespace dos_text {

// What DOS text mode makes of `data`: CR dropped, and a Ctrl-Z that only Ctrl-Z, CR and LF
// follow ends it.
inline std::string as_read(const std::string& data)
{
    size_t tail = data.size();
    while (tail > 0 &&
           (data[tail - 1] == '\x1a' || data[tail - 1] == '\r' || data[tail - 1] == '\n'))
        --tail;
    const size_t end = data.find('\x1a', tail);
    std::string text;
    for (size_t i = 0; i < std::min(end, data.size()); ++i)
        if (data[i] != '\r')
            text += data[i];
    return text;
}

// The whole file as text, read in pieces of `piece` bytes (0: line by line).
inline std::string read_text(const char* name, size_t piece)
{
    const int handle = dos_open(name, dos_open_mode::read_text);
    EXPECT_NE(handle, dos_no_handle);
    std::string read;
    std::vector<char> buffer(piece == 0 ? 256 : piece);
    size_t n;
    while ((n = piece == 0 ? dos_read_line(handle, buffer.data(), buffer.size())
                           : dos_read(handle, buffer.data(), piece)) > 0)
        read.append(buffer.data(), n);
    EXPECT_TRUE(dos_close(handle));
    return read;
}

// Line by line, and in the pieces the log reader asks for: whole blocks, a block less
// what a line held back, the file buffer's size less one, and small odd pieces.
inline const size_t pieces[] = {0, 256 * 1024, 256 * 1024 - 37, 8191, 37};

// Each line as one bounded read of `size` bytes at most hands it over.
inline std::vector<std::string> read_lines(const char* name, size_t size)
{
    const int handle = dos_open(name, dos_open_mode::read_text);
    EXPECT_NE(handle, dos_no_handle);
    std::vector<std::string> lines;
    std::vector<char> buffer(size);
    for (size_t n; (n = dos_read_line(handle, buffer.data(), size)) > 0;) {
        EXPECT_EQ(buffer[n], '\0');
        lines.emplace_back(buffer.data(), n);
    }
    EXPECT_TRUE(dos_close(handle));
    return lines;
}

struct text_case {
    std::string name;
    std::string data; // the file's bytes on disk
    std::string text; // what text mode reads of them
};

// Where a Ctrl-Z ends the text and where it is a byte of a line.
inline std::vector<text_case> ctrl_z_cases()
{
    return {
        {"a line follows",
         "A\r\n\x1a"
         "after\r\n",
         "A\n\x1a"
         "after\n"},
        {"inside a line", "UP\x1a.ZIP - ANNE\r\nB\r\n", "UP\x1a.ZIP - ANNE\nB\n"},
        {"blank lines, then a line",
         "A\x1a\r\n\r\n\x1a\x1a"
         "B",
         "A\x1a\n\n\x1a\x1a"
         "B"},
        {"a tail of Ctrl-Z, CR and LF", "A\r\n\x1a\r\n\x1a\n\x1a", "A\n"},
        {"right after a line's text", "A\x1a\n", "A"},
        {"only a Ctrl-Z", "\x1a", ""},
    };
}

inline std::vector<text_case> cases()
{
    std::vector<text_case> all = {
        {"CR LF lines", "BOARD\r\nJOHN\r\n", "BOARD\nJOHN\n"},
        {"a lone CR, and CR CR LF", "A\rB\r\r\n", "AB\n"},
        {"NUL bytes are bytes of a line", std::string("A\0B\r\n\0", 6), std::string("A\0B\n\0", 5)},
        {"the last line without its line feed", "A\r\nB", "A\nB"},
        {"an empty file", "", ""},
    };
    for (const text_case& c : ctrl_z_cases())
        all.push_back(c);
    // Across the read buffer: a CR LF split by it, and a Ctrl-Z on either side of it whose
    // tail ends in the same block, blocks later, or is followed by a line.
    const std::string row = "01/01/1993 D:\\FILES\\X.ZIP - ANNE\r\n";
    for (const size_t at : {size_t{8191}, size_t{8192}, size_t{8193}, size_t{3 * 8192}}) {
        std::string lines;
        while (lines.size() < at)
            lines += row;
        lines.resize(at - 2);
        lines += "\r\n";
        const std::string tag = " at " + std::to_string(at);
        all.push_back({"CR LF" + tag, lines + lines, as_read(lines + lines)});
        for (const size_t run : {size_t{2}, size_t{9000}}) {
            std::string tail = "\x1a";
            for (size_t i = 0; i < run; ++i)
                tail += "\r\n\x1a"[i % 3];
            const std::string later = "01/02/1993 D:\\FILES\\LATER.ZIP - BOB\r\n";
            all.push_back({"a closing Ctrl-Z" + tag + ", a tail of " + std::to_string(run),
                           lines + tail,
                           as_read(lines)});
            all.push_back({"a Ctrl-Z" + tag + ", a tail of " + std::to_string(run) + ", a line",
                           lines + tail + later,
                           as_read(lines + tail + later)});
        }
    }
    return all;
}

// Runs every case; `put` makes a file of that name hold those bytes on the platform.
inline void
check_cases(const std::function<void(const std::string& name, const std::string& data)>& put)
{
    for (const text_case& c : cases()) {
        SCOPED_TRACE(c.name);
        put("T.LOG", c.data);
        for (const size_t piece : pieces)
            EXPECT_EQ(read_text("T.LOG", piece), c.text) << "pieces of " << piece;
        // A line read stops after the line feed; the last line has one only where the text
        // ends in one.
        const std::vector<std::string> lines = read_lines("T.LOG", 256);
        std::string whole;
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size();
            const bool fed = !last || c.text.back() == '\n';
            EXPECT_EQ(lines[i].find('\n'), fed ? lines[i].size() - 1 : std::string::npos)
                << "line " << i;
            whole += lines[i];
        }
        EXPECT_EQ(whole, c.text);
        // A bounded line read hands over at most size - 1 bytes and leaves the rest.
        std::string joined;
        for (const std::string& line : read_lines("T.LOG", 4)) {
            EXPECT_LE(line.size(), 3u);
            joined += line;
        }
        EXPECT_EQ(joined, c.text);
        // Binary keeps every byte.
        const int binary = dos_open("T.LOG", dos_open_mode::read_binary);
        std::string bytes(c.data.size() + 16, '?');
        bytes.resize(dos_read(binary, bytes.data(), bytes.size()));
        EXPECT_EQ(bytes, c.data);
        EXPECT_TRUE(dos_close(binary));
    }
}

} // namespace dos_text
