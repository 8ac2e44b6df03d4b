// Drop files as a BBS writes them, for scenarios.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/session/kit_reset.h"
#include "platform/sim/scenario.h"
#include "tests/host_drop_files.h"

using namespace doorkit;

// The twelve lines of a DORINFO1.DEF for a remote ANSI caller on COM2 at 2400 baud.
inline std::vector<std::string> dorinfo_lines()
{
    return {"VOK BBS",
            "JANE",
            "SYSOP",
            "COM2",
            "2400 BAUD,N,8,1",
            " 0",
            "JOHN",
            "SMITH",
            "LEEDS, UK",
            "1",
            "100",
            "45"};
}

// An EXITINFO.BBS of `size` bytes: a pattern without NULs in every byte (a NUL would end a
// counted string's text early), valid counted strings, and the values the tests look at.
inline std::string exitinfo_bytes(size_t size, uint16_t baud_rate = 2400, int16_t time_left = 30)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 37 + 11) % 255 + 1);
    struct counted {
        size_t offset;
        uint8_t max;
    };
    const counted strings[] = {{6, 35},   {170, 8},  {241, 35}, {277, 25}, {303, 15},
                               {319, 12}, {332, 12}, {345, 5},  {351, 8},  {400, 5},
                               {409, 8},  {420, 5},  {426, 8},  {453, 5},  {459, 15},
                               {929, 35}, {965, 80}, {1046, 8}, {1080, 8}, {1089, 8}};
    for (const counted& c : strings)
        if (c.offset < size)
            data[c.offset] = static_cast<char>(c.offset % (c.max + 1));
    for (size_t i = 0; i < 50; ++i)
        if (478 + i * 9 < size)
            data[478 + i * 9] = static_cast<char>(i % 9);
    for (size_t i = 0; i < 5; ++i)
        if (1185 + i * 41 < size)
            data[1185 + i * 41] = static_cast<char>(i * 7);
    data[0] = static_cast<char>(baud_rate & 0xFF);
    data[1] = static_cast<char>(baud_rate >> 8);
    data[435] = static_cast<char>(time_left & 0xFF);
    data[436] = static_cast<char>((time_left >> 8) & 0xFF);
    return data;
}

// What clears an ANSI caller's screen: the form feed, then erase and home for the terminals
// that take the form feed as a line feed.
inline const std::string ansi_clear = "\x0c\x1b[2J\x1b[H";

// A scenario whose body runs on a freshly loaded kit.
inline scenario door_scenario(std::map<std::string, std::string> files, std::function<void()> body)
{
    scenario scene;
    scene.files = std::move(files);
    scene.before = door_kit_reset;
    scene.body = std::move(body);
    return scene;
}

// DORINFO1.DEF for a plain-text caller on COM2 at `baud` (0: a local session) with `minutes` left.
inline std::string plain_dorinfo(int minutes = 60, const char* baud = "2400 BAUD,N,8,1")
{
    std::vector<std::string> lines = dorinfo_lines();
    // Whole strings moved in: GCC 12 at -O2 warns of a false overlap when a short literal
    // replaces a line in place.
    lines[4] = std::string(baud);
    lines[9] = std::string("0");
    lines[11] = std::to_string(minutes);
    return crlf(lines);
}

// The tick at which the text `what` began on the line, or -1.
inline long sent_at(const std::string& what)
{
    const size_t at = sim().line_output.find(what);
    return at == std::string::npos ? -1 : static_cast<long>(sim().line_output_ticks[at]);
}

// How often `what` was sent.
inline int times_sent(const std::string& what)
{
    int n = 0;
    for (size_t at = sim().line_output.find(what); at != std::string::npos;
         at = sim().line_output.find(what, at + 1))
        ++n;
    return n;
}
