// The clashing door on the simulated platform: its names are its own there too.
#include <doorkit/sim.h>

#include <cstdio>
#include <string>

#include "clash_door.h"

// Runs clash_door as the body of a simulated session, with a DORINFO1.DEF that puts the caller on
// COM1. The exit code is checked first, then the text sent down the line; the first failure ends
// the test with 1.
int main()
{
    door_sim::scenario scene;
    scene.files["DORINFO1.DEF"] = "HELLO BBS\r\nJANE\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n 1\r\n"
                                  "JOHN\r\nSMITH\r\nLEEDS\r\n1\r\n100\r\n60\r\n";
    scene.body = clash_door;
    const door_sim::result r = door_sim::run(scene);

    if (r.exit_code != 9) {
        std::fprintf(
            stderr, "exit code %d, not 9; sysop saw: %s\n", r.exit_code, r.sysop_text.c_str());
        return 1;
    }
    // JOHN and SMITH in the drop file must reach the line as John Smith.
    if (r.line_output.find("Hello, John Smith! the door's own line\n\r") == std::string::npos) {
        std::fprintf(stderr, "no greeting on the line: %s\n", r.line_output.c_str());
        return 1;
    }
    return 0;
}
