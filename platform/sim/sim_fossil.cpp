// The simulated FOSSIL driver: a scripted line, every call recorded by name.
#include <cstdio>

#include "platform/fossil.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_machine.h"

namespace doorkit {

namespace {

// Plays a serial driver with one line, whose input, output, carrier and room live in sim(). The
// driver calls from fossil_initialise to fossil_deinitialise go through record(), which returns
// the new entry so that the call can add its result. The port is only noted, never used to pick a
// line. The carrier drops by itself once a set number of bytes has been sent or received.
fossil_line_status line_status()
{
    return {!sim().line_input.empty(), sim().carrier, sim().line_room != 0};
}

void take_byte(uint8_t byte)
{
    // A positive room counts down to 0, which means full; a negative one is never used up.
    if (sim().line_room > 0)
        --sim().line_room;
    sim().line_output += static_cast<char>(byte);
    // One tick per byte, so the two sequences share their indexes.
    sim().line_output_ticks.push_back(sim().elapsed);
    // Negative means never. The total sent counts, so 5 drops the carrier with the fifth byte.
    if (sim().carrier_after_transmits >= 0 &&
        sim().line_output.size() >= static_cast<size_t>(sim().carrier_after_transmits))
        sim().carrier = false;
}

// Fill in the returned entry before recording another call, as adding to the list may move it.
sim_line_call& record(sim_line_op op, int8_t port)
{
    sim_line_call call{};
    call.op = op;
    call.port = port;
    sim().line_calls.push_back(call);
    return sim().line_calls.back();
}

} // namespace

bool fossil_initialise(int8_t port)
{
    sim_line_call& call = record(sim_line_op::initialise, port);
    if (sim().driver_present)
        sim().port_open = true;
    call.answered = sim().driver_present;
    return call.answered;
}

void fossil_set_speed(int8_t port, uint32_t bits_per_second)
{
    record(sim_line_op::set_speed, port).speed = bits_per_second;
    sim().line_speed = bits_per_second;
}

size_t fossil_transmit(int8_t port, const uint8_t* bytes, size_t count)
{
    sim_line_call& call = record(sim_line_op::transmit, port);
    // Only what there is room for, and no waiting.
    size_t taken = 0;
    // Room is tested anew for each byte because take_byte uses it up: 5 bytes with room for 3
    // return 3, and the caller keeps the rest.
    for (; taken < count && sim().line_room != 0; ++taken) {
        take_byte(bytes[taken]);
        call.bytes += static_cast<char>(bytes[taken]);
    }
    return taken;
}

fossil_line_status fossil_status(int8_t port)
{
    sim_line_call& call = record(sim_line_op::status, port);
    call.status = line_status();
    return call.status;
}

uint8_t fossil_receive(int8_t port)
{
    sim_line_call& call = record(sim_line_op::receive, port);
    // Tells an empty line from a received zero byte, since both return 0.
    call.answered = !sim().line_input.empty();
    if (!call.answered)
        return 0; // the kit asked with nothing waiting
    const uint8_t byte = sim().line_input.front();
    sim().line_input.pop_front();
    call.bytes = std::string(1, static_cast<char>(byte));
    // Only bytes really delivered count. Input still queued stays readable after the carrier
    // drops.
    if (++sim().receives == sim().faults.carrier_after_receives)
        sim().carrier = false;
    return byte;
}

void fossil_purge_input(int8_t port)
{
    record(sim_line_op::purge_input, port);
    sim().line_input.clear();
}

void fossil_lower_dtr(int8_t port)
{
    record(sim_line_op::lower_dtr, port);
    sim().dtr = false;
}

void fossil_deinitialise(int8_t port)
{
    record(sim_line_op::deinitialise, port);
    sim().port_open = false;
}

bool fossil_describe_line(int8_t, char* text, size_t size)
{
    if (sim().line_description.empty() || size == 0)
        return false;
    // Cuts a long description to fit and still terminates it.
    std::snprintf(text, size, "%s", sim().line_description.c_str());
    return true;
}

void fossil_offer_line(int8_t port, fossil_line_kind kind, int handle)
{
    // Handle 5 on port 0 gives "telnet:5@0".
    sim().offered_line = std::string(kind == fossil_line_telnet ? "telnet:" : "serial:") +
                         std::to_string(handle) + "@" + std::to_string(port);
}

std::vector<sim_line_op> sim_line_ops()
{
    std::vector<sim_line_op> ops;
    for (const sim_line_call& call : sim().line_calls)
        ops.push_back(call.op);
    return ops;
}

} // namespace doorkit
