// What the fuzz targets share: a small board on the simulated platform, and a run of the
// kit or the door on it that must end cleanly whatever the input.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/vok_door.h"
#include "kit/session/kit_reset.h"
#include "platform/sim/scenario.h"

using namespace doorkit;
using namespace vok;

inline std::string fuzz_dos_lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

inline std::map<std::string, std::string> fuzz_board()
{
    return {
        {"DORINFO1.DEF",
         fuzz_dos_lines({"FUZZ BBS",
                         "SYS",
                         "OP",
                         "COM2",
                         "2400 BAUD",
                         "0",
                         "JOHN",
                         "SMITH",
                         "NOWHERE",
                         "1",
                         "100",
                         "30"})},
        {"vok_door.cfg", fuzz_dos_lines({"DOWNLOAD.LOG", "UPLOAD.LOG"})},
        {"ignore.cfg", fuzz_dos_lines({"D:\\FILES\\SYSOP\\"})},
        {"DOWNLOAD.LOG",
         fuzz_dos_lines({"01/01/1993 D:\\FILES\\GAMES\\CHESS.ZIP - ANNE",
                         "01/02/1993 D:\\FILES\\SYSOP\\CHESS.ZIP - JOHN SMITH"})},
        {"UPLOAD.LOG", fuzz_dos_lines({"02/01/1993 D:\\UP\\A.ZIP - BOB"})},
    };
}

// Runs `body` on `files` with the caller's typing; any end but the program's own is a find.
// `view_size` bounds the log's windows. The files are moved in and nothing of the run is
// copied out: for a large log those copies cost more than the run.
inline void fuzz_run(std::map<std::string, std::string> files, std::vector<sim_event> events,
                     void (*body)(), size_t view_size = dos_view_size)
{
    sim_reset();
    for (auto& [name, data] : files)
        sim_put_file(name, std::move(data));
    for (const sim_event& event : events)
        sim_schedule(event);
    sim().faults.view_size = view_size;
    door_kit_reset();
    total_matches = 0;
    page_lines = 0;
    const int code = sim_run(body);
    // What the run left is let go within the input: libFuzzer runs an input again, looking
    // for leaks, whenever it leaves more blocks allocated than it found.
    sim_reset();
    if (code < 0 || code > 5)
        std::abort();
}

// The whole door, from its start to its end.
inline void fuzz_run_door(std::map<std::string, std::string> files, std::vector<sim_event> events)
{
    fuzz_run(std::move(files), std::move(events), door_main);
}
