// Runs a door on the simulated machine from a scripted scenario and gathers what it did.
#include "platform/sim/scenario.h"

namespace doorkit {

scenario_result run_scenario(const scenario& scene)
{
    sim_reset();
    sim().driver_present = scene.driver_present;
    sim().start_tick = scene.start_tick;
    const door_date_time& d = scene.local_date;
    sim().date = clock_date{d.year, d.month, d.day, d.hour, d.minute, d.second};
    for (const auto& [name, data] : scene.files)
        sim_put_file(name, data);
    // sim_schedule applies due events at once: with `elapsed` still 0, bytes sent at tick 0 are in
    // the line's input before the hook and the body run.
    for (const sim_event& event : scene.events)
        sim_schedule(event);
    // The hook runs outside sim_run, so it must not end the program: with no other run under way,
    // that aborts the process.
    if (scene.before)
        scene.before();

    const int code = sim_run(scene.body);
    const sim_platform& after = sim();
    return scenario_result{
        code,
        after.line_output,
        after.line_calls,
        after.files,
        after.files_opened,
        after.files_written,
        after.sysop_text,
        console_screen(),
        after.elapsed,
    };
}

} // namespace doorkit

// Ticks are measured against `elapsed`, not from `start_tick`: with a start of 1000, tick 18 falls
// due when the clock reads 1018.
door_sim::event door_sim::caller_sends(uint32_t tick, std::string bytes)
{
    return event{tick, event_kind::caller_bytes, std::move(bytes), 0};
}

door_sim::event door_sim::sysop_presses(uint32_t tick, uint16_t key)
{
    return event{tick, event_kind::local_key, {}, key};
}

door_sim::event door_sim::carrier_drops(uint32_t tick)
{
    return event{tick, event_kind::carrier_lost, {}, 0};
}

door_sim::event door_sim::screen_snapshot(uint32_t tick)
{
    return event{tick, event_kind::snapshot, {}, 0};
}

door_sim::event door_sim::caller_stops_reading(uint32_t tick)
{
    return event{tick, event_kind::stops_reading, {}, 0};
}

door_sim::event door_sim::caller_reads_again(uint32_t tick)
{
    return event{tick, event_kind::reads_again, {}, 0};
}

// Applying this event only sets `end_requested`; it does not itself unwind the body.
door_sim::event door_sim::end_signalled(uint32_t tick)
{
    return event{tick, event_kind::end_signal, {}, 0};
}
