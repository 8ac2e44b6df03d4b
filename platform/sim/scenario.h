// Scenario runner: a board's files and a script of timed events in, everything the run did
// out. Simulated time jumps from event to event, so long timeouts cost no real time.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/sim/sim.h"

struct scenario {
    std::map<std::string, std::string> files; // name, bytes on disk
    std::vector<sim_event> events;
    bool driver_present = true;
    uint32_t start_tick = 0;
    std::function<void()> before; // runs after the machine is fresh, before the body
    std::function<void()> body;   // the program
};

struct scenario_result {
    int exit_code;
    std::string line_output;
    std::vector<sim_fossil_call> fossil_calls;
    std::map<std::string, sim_file> files;
    std::vector<std::string> files_opened;
    std::vector<std::string> files_written;
    std::string sysop_text;
    doorkit::screen_model screen;
    uint32_t elapsed;
};

scenario_result run_scenario(const scenario& scene);

// Script helpers.
sim_event caller_sends(uint32_t tick, std::string bytes);
sim_event sysop_presses(uint32_t tick, uint16_t key);
sim_event carrier_drops(uint32_t tick);
sim_event screen_snapshot(uint32_t tick);
sim_event caller_stops_reading(uint32_t tick);
sim_event caller_reads_again(uint32_t tick);
sim_event end_signalled(uint32_t tick);
