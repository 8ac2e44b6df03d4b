// One caller's line inside the POSIX platform: its record, the transports that open and
// carry it (a device, standard input and output, a passed descriptor or a TCP connection,
// telnet on top of any), and the hang-up signals they all give way to. The FOSSIL driver's
// table (platform/fossil_ports.cpp) holds one record per port. Nothing outside platform/posix
// includes it but that table and the line tests.
#pragma once
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/fossil.h"
#include "platform/line_calls.h"
#include "platform/line_limits.h"
#include "platform/line_value.h"
#include "platform/telnet_filter.h"

namespace doorkit {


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
    bool output_blocked;     // the last write left bytes: the far side takes no more now
    int64_t progress_us;     // when the far side last took a byte, or nothing waited for it
    bool held;               // the driver said it had no room, and has not said otherwise since
    int8_t out_socket;       // 0 not known yet, 1 a socket, -1 not
    int write_fd = -1;       // out_fd's pipe or terminal opened again, non-blocking: ours alone
    int64_t checked_ms;      // when a status call last looked at it for input and carrier
    bool carrier_seen;       // what that look found
};

// The sender writes what has waited this long: early enough that its wake-up and the write
// still come within output_delay_us.
constexpr int64_t sender_due_us = output_delay_us - 2000;

// --- the lines' lock and the sender (line_sender.cpp) ---

// The lines' lock (platform/line_calls.h) is held by the sender while it writes. No wait
// that can block is made with it held: such waits go through line_wait.

// With the lock held: lets it go while it waits up to `timeout_ms` (-1: no limit) for
// `events` on `fd` or a hang-up signal, then takes it again; what poll reported for `fd`.
// With `fd` -1 it sleeps `timeout_ms`, whatever comes.
short line_wait(int fd, short events, int timeout_ms);
// With the lock held: bytes were gathered into an empty output. The sender, started at the
// first call, is woken when it had nothing to time.
void line_sender_gathered();
bool line_sender_running(); // without it (no thread could be had) status calls write by the clock
// Ends the sender; what waits is the door's to write (at the program's end). Called without
// the lock held.
void line_sender_stop();
// The sender's look, under the lock (fossil_driver.cpp): writes what is due and fills `fds`
// with the lines whose far side had no room for it; `due_us` becomes the time until the next
// byte falls due, -1 for none. Then what its wait saw of those lines.
size_t lines_write_due(int64_t now_us, pollfd* fds, size_t room, int64_t& due_us);
void lines_room_came(const pollfd* fds, size_t count);
// One line's part of them (line_io.cpp): the time its next byte falls due, or -1 (nothing
// waits, or the line has no room: then `blocked`).
int64_t line_write_due(line& l, int64_t now_us, bool& blocked);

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

// 8 data bits, no parity, one stop bit, at the speed nearest `speed` a device of our own
// takes.
void line_set_speed(line& l, uint32_t speed);

// --- the bytes, the carrier and the end (line_io.cpp), beside platform/line_calls.h's ---

bool line_takes_input(const line& l); // the line is worth reading now
void line_flush(line& l);             // writes what the line takes now; the rest waits
bool line_drain(line& l);             // writes all, unless the caller takes nothing for long
// Reads what the line holds now, without waiting; `readable` when a poll just said so.
void line_fill(line& l, bool readable = false);
void line_set_back(line& l); // a tty of the BBS's as it was

} // namespace doorkit
