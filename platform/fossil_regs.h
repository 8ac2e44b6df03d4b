// The driver's registers, behind the typed calls of fossil.h while the platforms still take
// them.
#pragma once
#include <cstdint>

#include "platform/fossil.h"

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
constexpr uint8_t fossil_function_set_speed = 0x80;
constexpr uint8_t fossil_line_8n1 = 0x03; // 8 data bits, no parity, 1 stop bit

} // namespace doorkit
