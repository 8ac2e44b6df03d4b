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

// Runs the door on `files` with the caller's typing and the sysop's `environment`; any end but
// the program's own is a find.
inline void fuzz_run_door(std::map<std::string, std::string> files,
                          std::vector<sim_event> events,
                          std::map<std::string, std::string> environment = {})
{
    scenario scene;
    scene.files = std::move(files);
    scene.events = std::move(events);
    scene.before = [environment] {
        door_kit_reset();
        total_matches = 0;
        page_lines = 0;
        for (const auto& [name, value] : environment)
            sim().environment[name] = value;
    };
    scene.body = door_main;
    const int code = run_scenario(scene).exit_code;
    if (code < 0 || code > 5)
        std::abort();
}
