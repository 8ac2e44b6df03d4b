// What both real platforms' FOSSIL drivers share over their lines: the table of ports and the
// calls that only take the lines' lock and forward to a line. Each platform's line.h includes
// this and gives the record `line` and the line calls below; fossil_ports.cpp holds the table
// and finds that line.h through its platform library's include path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "platform/fossil.h"
#include "platform/line_value.h"

namespace doorkit {

struct line; // each platform's own record, with at least `open`, `input_count` and `held`

// --- what each platform gives ---

// The lines' one lock: every entry into the lines holds it, and so does the sender.
extern std::mutex lines_mutex;
bool line_carrier(line& l);
bool line_has_room(const line& l);
fossil_line_status line_status(line& l);
uint8_t line_receive(line& l);
// The bytes there is room for, without waiting; how many.
size_t line_transmit(line& l, const uint8_t* bytes, size_t count);
void line_purge(line& l);
void line_hang_up(line& l); // DTR lowered, a connection shut down
void line_release(line& l);
// With the lock held: writes all the line holds before its end, unless the caller takes
// nothing for long; a platform may let the lock go while it waits.
void line_drain_held(std::unique_lock<std::mutex>& lock, line& l);

// --- what the table gives (fossil_ports.cpp) ---

constexpr int lowest_port = -1; // COM0
constexpr int port_count = 10;  // COM0 to COM9

std::span<line> lines_all();   // every port's line, for the driver's, sender's and waits' looks
line* port_line(int16_t port); // null for a port outside the table
line* open_line(int8_t port);  // the port's line while it is open, or null; with the lock held
// What fossil_describe_line tells of the port, "" nothing yet; the port must be in the table.
char* port_description(int16_t port);
constexpr size_t port_description_size = 160;
// What the caller information file passed for the port, or null.
const line_value* port_offer(int16_t port);
// With the lock held: an open line has input, lost its carrier, or has room again after it
// said it had none.
bool lines_any_ready();

} // namespace doorkit
