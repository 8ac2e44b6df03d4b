// One caller's line inside the POSIX platform: its record, the transports that open and
// carry it (a device, standard input and output, a passed descriptor or a TCP connection,
// telnet on top of any), and the hang-up signals they all give way to. The FOSSIL driver
// (fossil_driver.cpp) holds one record per port. Nothing outside platform/posix includes it
// but the line tests.
#pragma once
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/posix/line_value.h"
#include "platform/posix/telnet_filter.h"

namespace doorkit {

constexpr size_t line_input_size = 4096; // bytes read from the line and not yet received
// Bytes transmitted before they are written in one go; with this many waiting the driver
// reports no room, and a telnet line reads no more negotiations until its answers have gone.
constexpr size_t line_output_limit = 16384;

struct line {
    bool open;
    line_kind kind;
    int in_fd, out_fd; // the same descriptor, except for stdio
    bool modem_lines;  // the tty answers TIOCMGET: carrier is DCD, hang-up is DTR
    bool restore_tty;  // `saved` is put back at release (a tty that belongs to the BBS)
    termios saved;
    bool broken;  // end of file or a broken connection: the carrier is gone for good
    bool hung_up; // DTR was lowered or the connection shut down
    std::unique_ptr<telnet_filter> telnet; // null on a raw line
    uint8_t input[line_input_size];
    size_t input_start, input_count; // the ring of received bytes
    std::string output;      // transmitted, not yet written; at most about line_output_limit
    int64_t output_since_us; // when the oldest byte of `output` was transmitted
    uint8_t idle_looks;      // status calls since the last transmit
    uint32_t gathered;       // counts the transmits, for the sender to tell a burst goes on
    uint32_t gathered_seen;  // the count at the sender's last look
    bool flush_asked;        // the sender found what waits due: the door's next status writes it
    bool output_blocked;     // the last write left bytes: the far side takes no more now
    int64_t progress_us;     // when the far side last took a byte, or nothing waited for it
    bool held;               // the driver said it had no room, and has not said otherwise since
    int8_t out_socket;       // 0 not known yet, 1 a socket, -1 not
    int write_fd = -1;       // out_fd's pipe or terminal opened again, non-blocking: ours alone
    int64_t checked_us;      // when the line was last looked at for input and carrier
    bool carrier_seen;       // what that look found
    bool input_watched;      // the sender watches for input, and will say when it sees some
    bool input_seen;         // it saw some: the next status reads the line
};

// A byte transmitted waits at most this long before it is written, whether or not the door
// calls the driver meanwhile: the bytes and their order are the same, a listing just costs
// few system calls.
constexpr int64_t output_delay_us = 5000;

// --- the transmit side (line_sender.cpp) ---

// Held by every entry into the lines (the FOSSIL calls, the waits' calls), and by the sender
// while it looks at them; it may be taken again by the thread that holds it.
struct lines_guard {
    lines_guard();
    ~lines_guard();
    lines_guard(const lines_guard&) = delete;
    lines_guard& operator=(const lines_guard&) = delete;
};
// Whether the sender runs. Without it (no thread could be started) the driver's own calls
// write what is due and look for input, by the clock.
bool line_sender_running();
// Starts the sender (once) and has it look at the lines again at once.
void line_sender_wake();
// The door waits (for input, a pause, a shell) or goes on: while it goes on, the sender looks
// at the lines every millisecond; while it waits, only when one of them has news.
void line_sender_door_waits(bool waiting);
// Ends the sender; what waits is the door's to write (at the program's end). Called without
// the guard held.
void line_sender_stop();
// The sender's looks, under the guard (fossil_driver.cpp): sees to what is due and fills `fds`
// with what to wait for (no input while the door waits, which watches it itself); `due_us`
// becomes the time until the next look is due, -1 for none. Then what the wait saw.
size_t
lines_sender_look(int64_t now_us, bool watch_input, pollfd* fds, size_t room, int64_t& due_us);
void lines_sender_saw(const pollfd* fds, size_t count);
// One line's part of them (line_io.cpp): the time its next byte is due or -1, and its events.
int64_t line_sender_look(line& l, int64_t now_us);
short line_sender_events(const line& l, int fd, bool watch_input);
void line_sender_saw(line& l, int fd, short revents);

// --- the hang-up signals (line_signals.cpp) ---

// SIGHUP, SIGTERM, SIGINT or SIGQUIT came: the caller is gone.
bool hangup_signalled();
int hangup_poll_fd();     // readable once a hang-up signal came; -1 when there is none
void hangup_poll_drain(); // after poll found it readable
// Waits up to `timeout_ms` (-1: no limit) for `events` on `fd` or a hang-up signal; what
// poll reported for `fd`.
short poll_or_hangup(int fd, short events, int timeout_ms);

// Terminals are the same device whatever node reached them; other files the same inode.
bool line_same_file(const struct stat& a, const struct stat& b);

// --- opening a line (line_open.cpp) ---

// Opens `value` into `l`; `setting` is the text it came from, for the sysop's messages.
bool line_open(line& l, const line_value& value, const char* setting);
// The descriptor of a passed line, or -1 when it is no open descriptor.
int line_open_descriptor(const line_value& value);
// Why the last line_open failed where errno cannot say (a TCP connection's own words), or "".
const char* line_open_failure();

// --- the speed (line_speed.cpp) ---

uint32_t line_rate_of(uint8_t code); // function 00h's speed, in bits 7 to 5 of its code
// Functions 00h and 80h: `bits` are parity, stop bits and word length as 00h has them.
void line_set(line& l, uint8_t bits, uint32_t speed);

// --- the bytes, the carrier and the end (line_io.cpp) ---

bool line_carrier(line& l);
bool line_has_room(const line& l);
bool line_takes_input(const line& l); // the line is worth reading now
void line_flush(line& l);             // writes what the line takes now; the rest waits
bool line_drain(line& l);             // writes all, unless the caller takes nothing for long
// Reads what the line holds now, without waiting; `readable` when a poll just said so.
void line_fill(line& l, bool readable = false);
uint16_t line_room_bits(line& l);          // function 03h's AH bits 5 and 6, and bit 3
uint16_t line_status(line& l);             // function 03h
uint16_t line_receive(line& l);            // function 02h
void line_transmit(line& l, uint8_t byte); // function 01h
void line_purge(line& l);                  // function 0Ah
void line_hang_up(line& l);                // function 06h with AL 0
void line_raise_dtr(line& l);              // function 06h with AL 1
void line_release(line& l);                // function 05h
void line_set_back(line& l);               // a tty of the BBS's as it was
// Function 19h: the bytes there is room for, without waiting; how many.
uint16_t line_transmit_block(line& l, const uint8_t* bytes, uint16_t count);

} // namespace doorkit
