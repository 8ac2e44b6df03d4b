// The simulated platform, for a door's own tests: a scripted line and local keyboard, clocks
// that only the script moves, files in memory, and the program's end captured. A test links
// DoorKit::sim in place of DoorKit::doorkit and runs its door as a scenario:
//
//     door_sim::scenario scene;
//     scene.files["DORINFO1.DEF"] = "...";               // the node directory's files
//     scene.events = {door_sim::caller_sends(18, "42\r")}; // about a second in
//     scene.body = my_door;                               // the door, from door_start on
//     const door_sim::result r = door_sim::run(scene);
//     // r.exit_code, r.line_output, r.screen, r.files ...
//
// Simulated time jumps from event to event, so a door's long waits cost no real time. The end
// of the program (door_shutdown, or the kit ending the session) unwinds the door's stack, so
// its objects are destroyed as when a function returns.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "door.h"

namespace door_sim {

// What an event does to the simulated machine.
enum class event_kind : uint8_t {
    caller_bytes, // `bytes` arrive from the caller
    local_key,    // `key`, a door_key word, is pressed on the local keyboard
    carrier_lost, // the caller hangs up
    carrier_back,
    snapshot,      // the local screen is kept as it is now
    stops_reading, // the caller's terminal takes no more bytes: the line has no room
    reads_again,   // it takes bytes again
    end_signal,    // the system asks the program to end (a BBS's hang-up signal)
};

struct event {
    uint32_t tick; // timer ticks (about 18.2 a second) after the start of the run
    event_kind kind;
    std::string bytes;
    uint16_t key;
};

// The events a script is made of.
event caller_sends(uint32_t tick, std::string bytes);
event sysop_presses(uint32_t tick, uint16_t key);
event carrier_drops(uint32_t tick);
event screen_snapshot(uint32_t tick);
event caller_stops_reading(uint32_t tick);
event caller_reads_again(uint32_t tick);
event end_signalled(uint32_t tick);

struct scenario {
    std::map<std::string, std::string> files; // the current directory: name, bytes on disk
    std::vector<event> events;                // in any order
    bool driver_present = true;               // false: no FOSSIL driver, no line opens
    uint32_t start_tick = 0;                  // the tick count when the run starts
    door_date_time local_date{1994, 3, 7, 21, 5, 9}; // door_local_time, and the sysop log's
                                                     // stamps, all through the run
    std::function<void()> before;             // runs on the fresh machine, before the body
    std::function<void()> body;               // the door
};

// How a run ended other than through the program's end: exit codes are 0 to 255.
constexpr int returned = -1; // the body returned
constexpr int hung = -2;     // it waited with nothing left in the script that could come
constexpr int spinning = -3; // it read the clock, or waited for no time, over and over

// The local screen: 25 rows of 80 characters, and each cell's PC attribute in the same place.
struct screen_image {
    std::vector<std::string> rows;
    std::vector<std::string> attributes;
};

struct result {
    int exit_code;                            // the program's exit code, or one of the above
    std::string line_output;                  // every byte sent to the caller, in order
    std::map<std::string, std::string> files; // every file at the end, by name: its bytes
    std::vector<std::string> files_written;   // names, in the order they were written
    std::string sysop_text;                   // what went to the sysop alone
    screen_image screen;                      // the local screen at the end
    std::vector<screen_image> snapshots;      // at each screen_snapshot event
    uint32_t elapsed;                         // ticks the run took
};

// Runs the scenario on a fresh machine, with the kit as it is when a program is loaded.
result run(const scenario& scene);

} // namespace door_sim
