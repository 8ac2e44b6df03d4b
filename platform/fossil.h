// The caller's line: the FOSSIL serial driver's functions as typed calls, the only way the kit
// reaches the line. Each platform implements them directly (platform/posix/fossil_driver.cpp,
// platform/sim/sim_fossil.cpp); the comments give the driver function each call stands for,
// which says what it means. Every call names the FOSSIL port: 0 is COM1, -1 COM0. Calls on a
// port that was never initialised, or whose initialise failed, do nothing and report no
// carrier.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

// What the status call reports.
struct fossil_line_status {
    bool data_waiting; // the caller sent bytes that receive hands over without waiting
    bool carrier;      // the caller is still on the line
    bool room;         // transmit takes bytes now; while it does not, the kit goes on polling
};

// 04h: opens the port's line. False when it cannot be had; start-up then stops with the
// driver's message.
bool fossil_initialise(int8_t port);
// 00h: the line's speed, with 8 data bits, no parity and one stop bit. A device is set as
// near that as it goes; a line without a speed (a socket, a pipe) keeps going as it is.
void fossil_set_speed(int8_t port, uint32_t bits_per_second);
// 19h: takes as many of the bytes as there is room for, without waiting; the number taken.
// Bytes taken reach the caller in order, and within 5 ms even when no other call follows
// (the door may compute for long between two sends).
size_t fossil_transmit(int8_t port, const uint8_t* bytes, size_t count);
// 03h.
fossil_line_status fossil_status(int8_t port);
// 02h: the oldest byte the caller sent; called only after the status said data waits.
uint8_t fossil_receive(int8_t port);
// 0Ah: what the caller sent and the door has not received is thrown away.
void fossil_purge_input(int8_t port);
// 06h with DTR lowered: hangs the caller up (a modem's DTR, a connection shut down).
void fossil_lower_dtr(int8_t port);
// 05h: what was transmitted is written out (a caller who takes nothing holds it no longer
// than a couple of seconds) and the line is let go; a line the BBS passed stays the BBS's.
void fossil_deinitialise(int8_t port);

// The line a caller information file names for `port`: a descriptor the door inherited from
// the BBS. The sysop's own setting for that port, where there is one, wins.
enum fossil_line_kind : uint8_t { fossil_line_serial, fossil_line_telnet };
void fossil_offer_line(int8_t port, fossil_line_kind kind, int handle);
// For the sysop: what `port`'s line is and what chose it ("COM1 is /dev/ttyS0, no DOOR_COM1
// set"), or after a failed initialise why it could not be opened ("COM1 is /dev/ttyS99: No such
// file or directory"). At most size - 1 characters and a NUL; false when nothing is known.
bool fossil_describe_line(int8_t port, char* text, size_t size);

} // namespace doorkit
