// The simulated platform: a scripted line, a scripted local keyboard, clocks that only the
// test moves, files in memory, and the program's end captured instead of taken.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "doorkit/sim.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/fossil.h"
#include "platform/fossil_terminal.h"
#include "platform/screen/screen.h"

namespace doorkit {

// One call of the line seam (platform/fossil.h), as the simulated driver took it.
enum class sim_line_op : uint8_t {
    initialise,
    set_speed,
    transmit,
    status,
    receive,
    purge_input,
    lower_dtr,
    deinitialise,
};
struct sim_line_call {
    sim_line_op op;
    int8_t port;
    uint32_t speed;            // set_speed: the bits per second asked for
    std::string bytes;         // transmit: the bytes taken; receive: the byte handed over
    fossil_line_status status; // status: the answer
    bool answered;             // initialise: the line opened; receive: a byte was waiting
};

// A scripted event is the door's test harness's (doorkit/sim.h).
using sim_event_kind = door_sim::event_kind;
using sim_event = door_sim::event;

struct sim_file {
    std::string name; // as it was created or last written
    std::string data; // the bytes on disk
};

// Why a run ended other than through the program's exit.
constexpr int sim_returned = door_sim::returned;
constexpr int sim_hung = door_sim::hung;
constexpr int sim_spinning = door_sim::spinning;

// Faults the simulated machine can be told to make, so that a test can walk every point.
struct sim_faults {
    long fail_write = -1;                // the n-th write, counted from 1, fails; -1: none does
    long disk_space = -1;                // bytes that new writes may still take; -1: no limit
    bool read_only = false;              // no file can be replaced or written
    std::vector<std::string> unopenable; // names, in upper case, that no open finds, and
                                         // NAME.LOCK: no lock on NAME can be taken
    std::map<std::string, dos_error> open_errors;   // names, in upper case, whose open fails so
    std::map<std::string, size_t> read_fails_after; // names, in upper case: a read error after
                                                    // that many bytes, and the close says false
    bool fail_close = false;                        // closing a written file fails
    long carrier_after_receives = -1;               // the carrier drops after this many bytes taken
    // The largest window dos_view_at hands out: small ones walk a reader over the edges of
    // its windows with little data.
    size_t view_size = dos_view_size;
    bool reads_wait = false; // every file reads as a pipe would: more may come later
};

struct sim_platform {
    // The line.
    bool driver_present = true; // initialise finds a line
    bool port_open = false;
    bool carrier = true;
    bool dtr = true;
    uint32_t line_speed = 0;        // the last speed set, 0 before any
    std::string offered_line;       // what a drop file offered: "serial:N@port", "telnet:N@port"
    std::deque<uint8_t> line_input; // bytes the caller sent that the driver holds
    std::string line_output;        // every byte transmitted, in order
    std::vector<uint32_t> line_output_ticks; // the elapsed tick of each byte transmitted
    long carrier_after_transmits = -1;       // the carrier drops after this many bytes, -1 never
    long line_room = -1;        // bytes the line still takes before it is full, -1 no limit
    bool end_requested = false; // the system asked the program to end
    std::vector<sim_line_call> line_calls;
    std::string line_description; // what the driver tells the sysop of the line; "" nothing
    bool line_asks_terminal = false; // the line is telnet: it tells `line_terminal`
    fossil_terminal_info line_terminal{};

    // The local keyboard: key words pressed and not yet taken.
    std::deque<uint16_t> keys;

    // The clocks: the tick count started at `start_tick` and moved by `elapsed`.
    uint32_t start_tick = 0;
    uint32_t elapsed = 0;
    clock_date date{1994, 3, 7, 21, 5, 9}; // the local date and time the clock gives
    uint32_t waits = 0;                    // calls of wait_for_input and wait_ticks
    std::vector<uint32_t> wait_requests;   // the ticks each wait_for_input was given
    uint32_t clock_reads_unwaited = 0;
    uint32_t waits_unanswered = 0; // waits in a row that returned at once: input, or no time

    // Scripted events, in order of their tick; `next_event` is the first not yet applied.
    std::vector<sim_event> events;
    size_t next_event = 0;

    // Files, by their name in upper case; the current directory; programs run.
    std::map<std::string, sim_file> files;
    std::vector<std::string> files_opened;  // names as the program asked for them
    std::vector<std::string> files_written; // names, in the order they were closed
    std::map<std::string, long> lines_read; // by name in upper case: line feeds read as text
    // By name in upper case: bytes dos_read gave, or the end of the furthest view of the file.
    std::map<std::string, uint64_t> bytes_read;
    std::function<void(const std::string& name)> on_read; // after each read or view with bytes
    std::vector<std::string> locks; // "shared NAME", "exclusive NAME", "released ..." in order
    std::string directory = "C:\\DOOR";
    std::vector<std::string> runs; // the programs run, in order
    std::function<void()> on_run;  // what a program run does, inside dos_run
    std::map<std::string, std::string> environment;

    std::string sysop_text;
    std::string console_note; // the note the console gives once; "" none
    std::vector<screen_model> snapshots;
    sim_faults faults;
    long writes = 0;   // dos_write calls so far
    long receives = 0; // bytes taken from the line so far
    int exit_code = sim_returned;
};

sim_platform& sim();
// A fresh machine: nothing on the line, no keys, no files, a blank screen.
void sim_reset();
// Adds an event; events may be added in any order.
void sim_schedule(const sim_event& event);
// Moves the clocks on and applies every event that is due.
void sim_advance(uint32_t ticks);
void sim_put_file(const std::string& name, std::string data);
// The bytes of a file, or nullptr when there is none.
const std::string* sim_file_data(const std::string& name);
// The line calls made, in order.
std::vector<sim_line_op> sim_line_ops();

// Runs `body` until it returns or the program ends; the result is the exit code or one of
// the sim_ codes above. The program's end unwinds the body's stack as an exception of the
// simulated platform's own, so the body and the kit must let exceptions pass.
int sim_run(const std::function<void()>& body);

} // namespace doorkit
