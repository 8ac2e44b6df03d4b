// One caller's line inside the Windows platform: its record, the transports that carry it
// (a socket handle the BBS passed, a COM port, a TCP connection the door makes, telnet on top
// of any) and the sender thread that writes what the door transmits. The FOSSIL driver's
// table (platform/fossil_ports.cpp) holds one record per port. Nothing outside platform/win32
// includes it but that table.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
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

enum class line_transport : uint8_t {
    socket, // a connected socket's handle: passed by the BBS, or a tcp: line of the door's
    serial, // a COM port, opened for overlapped reads
};

struct line {
    bool open = false;
    line_transport transport = line_transport::socket;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE input_event = nullptr; // signalled when input or the end may have come
    OVERLAPPED reading{};         // serial: the read in flight, with input_event
    bool read_pending = false;
    bool overlapped = true;       // serial: reads wait on input_event; a passed port is looked at
    uint8_t read_buffer[256]{};   // serial: what that read fills
    bool modem_status = false;    // serial: the port reports carrier detect
    bool broken = false;          // end of file or a broken connection: no carrier for good
    bool hung_up = false;         // DTR was lowered or the connection shut down
    std::unique_ptr<telnet_filter> telnet; // null on a raw line
    uint8_t input[line_input_size]{};
    size_t input_start = 0, input_count = 0; // the ring of received bytes
    std::string output;       // transmitted, not yet taken by the sender
    size_t writing = 0;       // bytes the sender took and is writing now
    int64_t output_since_us = 0; // when the oldest byte of `output` was transmitted
    int64_t progress_us = 0;  // when the far side last took a byte, or nothing waited for it
    bool write_now = false;   // the door waits or ends: what waits goes out at once
    bool held = false;        // the driver said it had no room, and has not said otherwise since
};

// --- the lines' lock and the sender (line_sender.cpp) ---

// The lines' lock (platform/line_calls.h) is held by the sender while it takes bytes; no
// write or wait that can block is made with it held.

int64_t line_clock_us(); // the sender's clock: steady, to the microsecond
// With the lock held: bytes were transmitted, or are to go now. Starts the sender at the
// first call.
void line_sender_wake();
// With the lock held: waits, letting the lock go, until every line's bytes are written or a
// line's far side took nothing for line_drain_us.
void line_sender_drain(std::unique_lock<std::mutex>& lock, line& l);
void line_sender_stop(); // at the program's end, without the lock held
HANDLE line_room_event(); // signalled when the sender wrote bytes of a line that was held

// --- opening a line (line_open.cpp) ---

// Opens `value` into `l`; why it failed, for the sysop, into `why` when it did.
bool line_open(line& l, const line_value& value, char* why, size_t size);

// --- the bytes, the carrier and the end (line_io.cpp), beside platform/line_calls.h's ---

void line_fill(line& l); // reads what the line holds now, without waiting
void line_set_speed(line& l, uint32_t bits_per_second);
// The sender's write of `bytes`, without the lock, until all are written or `abandon` is
// set (a drain gave up on a caller who takes nothing); false when the line broke.
bool line_write(line& l, const std::string& bytes, const std::atomic<bool>& abandon);
extern std::atomic<int64_t> line_write_progress; // when line_write's far side last took bytes

} // namespace doorkit
