/*
 * Turns each typed line call into a register block for the driver's interrupt 14h entry,
 * fossil_int14, and reads the answer from AX. Most go through one helper; transmit fills its own
 * registers because it also passes a buffer.
 */
#include "platform/fossil.h"

#include "platform/fossil_regs.h"

namespace doorkit {

namespace {

// The function number goes into AH and `al` into AL: function 0x04 with 0 gives AX 0x0400.
uint16_t call(uint8_t function, uint8_t al, int8_t port, uint16_t bx = 0, uint16_t cx = 0)
{
    fossil_regs regs{};
    regs.ax = static_cast<uint16_t>(function << 8 | al);
    regs.bx = bx;
    regs.cx = cx;
    // Widened with its sign, so port -1 reaches the driver as 0xFFFF, not 0x00FF.
    regs.dx = static_cast<uint16_t>(static_cast<int16_t>(port));
    fossil_int14(regs);
    return regs.ax;
}

// The FOSSIL rate codes of function 00h, where one names the speed.
uint8_t rate_code(uint32_t speed)
{
    switch (speed) {
    case 300:
        return 0x43;
    case 600:
        return 0x63;
    case 1200:
        return 0x83;
    case 2400:
        return 0xA3;
    case 4800:
        return 0xC3;
    case 9600:
        return 0xE3;
    case 19200:
        return 0x03;
    case 38400:
        return 0x23;
    default:
        // No rate code above is 0, so 0 can mean that the speed has none.
        return 0;
    }
}

} // namespace

bool fossil_initialise(int8_t port) { return call(0x04, 0, port, 0) == fossil_signature; }
void fossil_set_speed(int8_t port, uint32_t speed)
{
    // Other speeds go whole, split over BX (low half) and CX (high half): 115200 is 0x1C200, so BX
    // 0xC200 and CX 1.
    if (const uint8_t code = rate_code(speed))
        call(0x00, code, port);
    else
        call(fossil_function_set_speed,
             fossil_line_8n1,
             port,
             static_cast<uint16_t>(speed),
             static_cast<uint16_t>(speed >> 16));
}
size_t fossil_transmit(int8_t port, const uint8_t* bytes, size_t count)
{
    fossil_regs regs{};
    regs.ax = 0x1900;
    // CX holds 16 bits: uncapped, a count of 70000 would become 4464.
    regs.cx = static_cast<uint16_t>(count < UINT16_MAX ? count : UINT16_MAX);
    regs.dx = static_cast<uint16_t>(static_cast<int16_t>(port));
    regs.es_di = bytes;
    fossil_int14(regs);
    return regs.ax;
}
uint8_t fossil_receive(int8_t port) { return static_cast<uint8_t>(call(0x02, 0, port)); }
fossil_line_status fossil_status(int8_t port)
{
    const uint16_t ax = call(0x03, 0, port);
    return {(ax & fossil_data_waiting) != 0,
            (ax & fossil_carrier) != 0,
            (ax & fossil_transmit_room) != 0};
}
void fossil_deinitialise(int8_t port) { call(0x05, 0, port); }
void fossil_lower_dtr(int8_t port) { call(0x06, 0, port); }
void fossil_purge_input(int8_t port) { call(0x0A, 0, port); }

} // namespace doorkit
