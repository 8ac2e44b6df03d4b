// The small door's own test, on the simulated platform: a remote caller on COM1.
#include <doorkit/sim.h>

#include <cstdio>
#include <string>

#include "hello_door.h"

// Runs hello_door in a simulated session fed by a DORINFO1.DEF, then checks the exit code and what
// went down the line. Failures are counted, so one run reports a wrong exit code and a bad
// greeting together.
int main()
{
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = "HELLO BBS\r\nJANE\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n 0\r\n"
                                  "JOHN\r\nSMITH\r\nLEEDS\r\n1\r\n100\r\n60\r\n";
    scene.body = hello_door;
    const door_sim::result r = door_sim::run(scene);

    int faults = 0;
    if (r.exit_code != 7) {
        std::fprintf(
            stderr, "exit code %d, not 7; sysop saw: %s\n", r.exit_code, r.sysop_text.c_str());
        ++faults;
    }
    // The position matters below: rfind looks backwards from it, so an escape sequence sent only
    // after the greeting does not count as its colour.
    const size_t greeting = r.line_output.find("Hello, John Smith!\n\r");
    if (greeting == std::string::npos) {
        std::fprintf(stderr, "no greeting on the line: %s\n", r.line_output.c_str());
        ++faults;
    } else if (r.line_output.rfind("\x1b[", greeting) == std::string::npos) {
        std::fprintf(stderr, "the greeting has no colour: %s\n", r.line_output.c_str());
        ++faults;
    }
    return faults == 0 ? 0 : 1;
}
