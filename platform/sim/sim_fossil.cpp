// The simulated FOSSIL driver: a scripted line, every call recorded.
#include <cstdio>

#include "platform/fossil.h"
#include "platform/fossil_terminal.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_machine.h"

namespace doorkit {

namespace {

uint16_t line_status()
{
    // Transmitter empty or not, and the bit a FOSSIL always sets.
    uint16_t ax = sim().line_room == 0 ? 0x0008 : 0x6008;
    if (!sim().line_input.empty())
        ax |= fossil_data_waiting;
    if (sim().carrier)
        ax |= fossil_carrier;
    return ax;
}

void take_byte(uint8_t byte)
{
    if (sim().line_room > 0)
        --sim().line_room;
    sim().line_output += static_cast<char>(byte);
    sim().line_output_ticks.push_back(sim().elapsed);
    if (sim().carrier_after_transmits >= 0 &&
        sim().line_output.size() >= static_cast<size_t>(sim().carrier_after_transmits))
        sim().carrier = false;
}

} // namespace

void fossil_int14(fossil_regs& regs)
{
    sim_fossil_call call{regs, regs, {}};
    const uint8_t function = static_cast<uint8_t>(regs.ax >> 8);
    const uint8_t al = static_cast<uint8_t>(regs.ax);
    switch (function) {
    case 0x04:
        if (sim().driver_present) {
            sim().port_open = true;
            regs.ax = fossil_signature;
        }
        break;
    case 0x00:
        sim().line_code = al;
        regs.ax = line_status();
        break;
    case 0x01:
        // The driver waits for room; with nothing left that could make some, for ever.
        while (sim().line_room == 0) {
            if (sim().next_event >= sim().events.size())
                sim_end_run(sim_hung);
            sim_advance(sim().events[sim().next_event].tick - sim().elapsed);
        }
        take_byte(al);
        regs.ax = line_status();
        break;
    case 0x19: {
        // Only what there is room for, and no waiting.
        uint16_t taken = 0;
        for (; taken < regs.cx && sim().line_room != 0; ++taken) {
            take_byte(regs.es_di[taken]);
            call.block += static_cast<char>(regs.es_di[taken]);
        }
        regs.ax = taken;
        break;
    }
    case 0x02:
        if (sim().line_input.empty()) {
            regs.ax = 0x8000; // timeout: the kit asked with nothing waiting
        } else {
            regs.ax = sim().line_input.front();
            sim().line_input.pop_front();
            if (++sim().receives == sim().faults.carrier_after_receives)
                sim().carrier = false;
        }
        break;
    case 0x03:
        regs.ax = line_status();
        break;
    case 0x05:
        sim().port_open = false;
        break;
    case 0x06:
        sim().dtr = al != 0;
        break;
    case 0x0A:
        sim().line_input.clear();
        break;
    case fossil_function_set_speed:
        sim().line_speed = uint32_t{regs.bx} | uint32_t{regs.cx} << 16;
        regs.ax = line_status();
        break;
    default:
        break;
    }
    call.out = regs;
    sim().fossil_calls.push_back(call);
}

bool fossil_describe_line(int8_t, char* text, size_t size)
{
    if (sim().line_description.empty() || size == 0)
        return false;
    std::snprintf(text, size, "%s", sim().line_description.c_str());
    return true;
}

void fossil_offer_line(int8_t port, fossil_line_kind kind, int handle)
{
    sim().offered_line = std::string(kind == fossil_line_telnet ? "telnet:" : "serial:") +
                         std::to_string(handle) + "@" + std::to_string(port);
}

std::vector<uint8_t> sim_fossil_functions()
{
    std::vector<uint8_t> functions;
    for (const sim_fossil_call& call : sim().fossil_calls)
        functions.push_back(call.function());
    return functions;
}

bool fossil_terminal(int8_t, fossil_terminal_info& info)
{
    if (!sim().port_open || !sim().line_asks_terminal)
        return false;
    info = sim().line_terminal;
    return true;
}

} // namespace doorkit
