// Sessions that start from a drop file and end, for the tests of the text formats.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/formats/info_file.h"
#include "kit/session/door_session.h"
#include "tests/board.h"

using namespace doorkit;

inline std::vector<std::string>
with_line(std::vector<std::string> lines, int line, const std::string& value)
{
    lines[static_cast<size_t>(line - 1)] = value;
    return lines;
}

// The first `count` lines, or the lines followed by numbered extras up to `count`.
inline std::vector<std::string> lines_count(std::vector<std::string> lines, size_t count)
{
    for (size_t i = lines.size(); i < count; ++i)
        lines.push_back("extra line " + std::to_string(i + 1));
    lines.resize(count);
    return lines;
}

// A CHAIN.TXT as WWIV writes it, for a remote caller on COM2 at 2400 baud with 45 minutes.
inline std::vector<std::string> chain_lines()
{
    return {
        "17",
        "JOHNNY B",
        "JOHN SMITH",
        "KA1XYZ",
        "30",
        "M",
        "0.00",
        "01/31/95",
        "80",
        "25",
        "100",
        "0",
        "1",
        "1",
        "1",
        "    2700.00",
        "C:\\WWIV\\GFILES\\",
        "C:\\WWIV\\DATA\\",
        "19950131.LOG",
        "2400",
        "2",
        "VOK BBS  ",
        "SeCrEt",
        "3600",
        "0",
        "0",
        "0",
        "  8N1",
        "",
        "WWIV",
    };
}

// An SFDOORS.DAT as Spitfire writes it, for a remote caller on COM2 at 2400 baud.
inline std::vector<std::string> sfdoors_lines()
{
    return {
        "17",
        "JOHN SMITH",
        "SeCrEt",
        "JOHN",
        "2400",
        "2",
        "30",
        "43200",
        "C:\\SF\\",
        "TRUE",
        "100",
        "3",
        "9",
        "1024",
        "60",
        "0  ",
        "FALSE",
        "0",
        "0",
        "COLOR",
        "TRUE",
        "0",
        "0",
        "",
        "N",
        "0",
        "0",
        "120",
        "500",
        "800",
        "0113 555 0101",
        "NEW YORK, NY",
    };
}

// A long form as a BBS writes it, 52 lines; the kit reads the first 29.
inline std::vector<std::string> door_sys_long_lines()
{
    std::vector<std::string> lines = {
        "COM2:",       "2400",   "8",   "1",          "2400",       "Y",
        "Y",           "Y",      "Y",   "JOHN SMITH", "LEEDS, UK",  "0113 555 01",
        "0113 555 02", "SeCrEt", "100", "42",         "01/31/1995", "2700  ",
        "45",          "GR",     "23",  "Y",          "1,2,3",      "7",
        "12/31/99",    "17",     "3",   "9",          "120",
    };
    return lines_count(lines, 52);
}

// The five-line form: a remote caller on COM1 at 2400 baud with 45 minutes.
inline std::vector<std::string> door_sys_short_lines()
{
    return {"JOHN SMITH", "1", "2400", "45", "GR"};
}

// A CALLINFO.BBS as Wildcat! writes it, for a remote caller on COM2 at 2400 baud.
inline std::vector<std::string> callinfo_lines()
{
    return {
        "MARY JONES",
        "3",
        "LEEDS, UK",
        "100",
        "45",
        "COLOR",
        "SeCrEt",
        "Y",
        "1",
        "2",
        "3",
        "4",
        "5",
        "6",
        "7",
        "8",
        "0113 555 0101",
        "A",
        "B",
        "C",
        "D",
        "E",
        "24",
        "F",
        "G",
        "H",
        "I",
        "ABC5",
        "COM2",
        "14:05",
        "2400",
    };
}

// A DOOR32.SYS as Mystic writes it, for a telnet caller on socket 5.
inline std::vector<std::string> door32_lines()
{
    return {
        "2", "5", "38400", "Mystic 1.12", "42", "JOHN SMITH", "the DUKE", "100", "45", "1", "3"};
}

// Starts the kit, lets `during` change the session as a session would, and ends it with
// exit code 0.
inline scenario_result run_door(std::map<std::string, std::string> files,
                                std::function<void()> during = {})
{
    return run_scenario(door_scenario(std::move(files), [during] {
        door_start();
        if (during)
            during();
        door_shutdown(0, 0);
    }));
}

// What the supervisor does each minute, without running it.
inline std::function<void()> charge_minutes(int16_t minutes)
{
    return [minutes] {
        door_session.time_left = static_cast<int16_t>(door_session.time_left - minutes);
        door_session.status_minutes = static_cast<int16_t>(door_session.status_minutes - minutes);
    };
}

// The lines of a file as written, CR LF taken off; a line without one is marked.
inline std::vector<std::string> lines_of(const std::string& data)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < data.size()) {
        const size_t end = data.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(data.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(data.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Start-up found none of them in the current directory, C:\DOOR on the simulated machine.
inline const std::string missing_file_text =
    std::string(text_info_missing) +
    "\nDoorKit: no caller information file (DORINFO1.DEF or a lone DORINFO*.DEF, chain.txt, "
    "sfdoors.dat, door.sys, callinfo.bbs, door32.sys, in any case) is in .\\ (C:\\DOOR).\n";
inline const std::string invalid_file_text = std::string(text_info_invalid) + "\n";
// The same, with the line after it that names the file start-up found too short.
inline std::string invalid_file_text_for(const std::string& file)
{
    return invalid_file_text + "DoorKit: .\\" + file + " ends before a line its format needs.\n";
}
