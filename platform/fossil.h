// The FOSSIL serial driver: the only way the kit reaches the caller's line.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

// Registers of one INT 14h call, as the driver reads and writes them.
struct fossil_regs {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    const uint8_t* es_di; // the block calls' buffer
};

// The driver itself, provided by the platform (real line or simulated).
void fossil_int14(fossil_regs& regs);

constexpr uint16_t fossil_signature = 0x1954;     // initialise answers this when the port opened
constexpr uint16_t fossil_data_waiting = 0x0100;  // status AH bit 0
constexpr uint16_t fossil_carrier = 0x0080;       // status AL bit 7
constexpr uint16_t fossil_transmit_room = 0x2000; // status AH bit 5: the transmit buffer has room

// The line a caller information file names for `port`: a descriptor the door inherited from
// the BBS. The sysop's own setting for that port, where there is one, wins.
enum fossil_line_kind : uint8_t { fossil_line_serial, fossil_line_telnet };
void fossil_offer_line(int8_t port, fossil_line_kind kind, int handle);
// For the sysop: what `port`'s line is and what chose it ("COM1 is /dev/ttyS0, no DOOR_COM1
// set"), or after a failed initialise why it could not be opened ("COM1 is /dev/ttyS99: No such
// file or directory"). At most size - 1 characters and a NUL; false when nothing is known.
bool fossil_describe_line(int8_t port, char* text, size_t size);

// A speed that function 00h's rate codes cannot name (57600, 115200, a modem's 28800) goes
// to the driver with a function of our own beyond the classic ones: AL the line bits of 00h
// (bits 4 to 0), BX and CX the speed's low and high words. A driver without it ignores it,
// and the line keeps the speed it has.
constexpr uint8_t fossil_function_set_speed = 0x80;
constexpr uint8_t fossil_line_8n1 = 0x03; // 8 data bits, no parity, 1 stop bit

// The functions the kit uses; each passes `port` in DX, widened with its sign.
uint16_t fossil_initialise(int8_t port);              // 04h: AX as answered
void fossil_set_line(int8_t port, uint8_t line_code); // 00h
uint16_t fossil_transmit(int8_t port, uint8_t byte);  // 01h, waits for room; the status after
uint8_t fossil_receive(int8_t port);                  // 02h, only after status said data
uint16_t fossil_status(int8_t port);                  // 03h: AH line status, AL modem status
void fossil_deinitialise(int8_t port);                // 05h
void fossil_set_dtr(int8_t port, bool raised);        // 06h
void fossil_purge_input(int8_t port);                 // 0Ah
void fossil_set_speed(int8_t port, uint8_t line_bits, uint32_t speed); // 80h, our own
// 19h: hands over as many of the bytes as the transmit buffer has room for, without waiting;
// the number taken.
uint16_t fossil_transmit_block(int8_t port, const uint8_t* bytes, uint16_t count);

} // namespace doorkit
