#include "platform/fossil.h"

namespace doorkit {

namespace {

uint16_t call(uint8_t function, uint8_t al, int8_t port, uint16_t bx = 0, uint16_t cx = 0)
{
    fossil_regs regs{};
    regs.ax = static_cast<uint16_t>(function << 8 | al);
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = static_cast<uint16_t>(static_cast<int16_t>(port));
    fossil_int14(regs);
    return regs.ax;
}

} // namespace

uint16_t fossil_initialise(int8_t port) { return call(0x04, 0, port, 0); }
void fossil_set_line(int8_t port, uint8_t line_code) { call(0x00, line_code, port); }
uint16_t fossil_transmit(int8_t port, uint8_t byte) { return call(0x01, byte, port); }
uint16_t fossil_transmit_block(int8_t port, const uint8_t* bytes, uint16_t count)
{
    fossil_regs regs{};
    regs.ax = 0x1900;
    regs.cx = count;
    regs.dx = static_cast<uint16_t>(static_cast<int16_t>(port));
    regs.es_di = bytes;
    fossil_int14(regs);
    return regs.ax;
}
uint8_t fossil_receive(int8_t port) { return static_cast<uint8_t>(call(0x02, 0, port)); }
uint16_t fossil_status(int8_t port) { return call(0x03, 0, port); }
void fossil_deinitialise(int8_t port) { call(0x05, 0, port); }
void fossil_set_dtr(int8_t port, bool raised) { call(0x06, raised ? 1 : 0, port); }
void fossil_purge_input(int8_t port) { call(0x0A, 0, port); }
void fossil_set_speed(int8_t port, uint8_t line_bits, uint32_t speed)
{
    call(fossil_function_set_speed,
         line_bits,
         port,
         static_cast<uint16_t>(speed),
         static_cast<uint16_t>(speed >> 16));
}

} // namespace doorkit
