// Scenario runner: a board's files and a script of timed events in, everything the run did
// out. Simulated time jumps from event to event, so long timeouts cost no real time.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/sim/sim.h"

namespace doorkit {

// The inputs are the door's test harness's (doorkit/sim.h); the kit's own tests read more of
// what the run did.
using door_sim::scenario;

struct scenario_result {
    int exit_code;
    std::string line_output;
    std::vector<sim_line_call> line_calls;
    std::map<std::string, sim_file> files;
    std::vector<std::string> files_opened;
    std::vector<std::string> files_written;
    std::string sysop_text;
    screen_model screen;
    uint32_t elapsed;
};

scenario_result run_scenario(const scenario& scene);

using door_sim::caller_reads_again;
using door_sim::caller_sends;
using door_sim::caller_stops_reading;
using door_sim::carrier_drops;
using door_sim::end_signalled;
using door_sim::screen_snapshot;
using door_sim::sysop_presses;

} // namespace doorkit
