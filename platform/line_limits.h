// The sizes and times both real platforms' lines keep to: what a line holds, how soon what
// the door transmits goes out, and how long a caller who takes nothing or floods can hold
// the door.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

constexpr size_t line_input_size = 4096; // bytes read from the line and not yet received
// Bytes transmitted before they are written in one go; with this many waiting the driver
// reports no room, and a telnet line reads no more negotiations until its answers have gone.
constexpr size_t line_output_limit = 16384;
// A byte transmitted waits at most this long before it is written, whether or not the door
// calls the driver meanwhile.
constexpr int64_t output_delay_us = 5000;
constexpr size_t purge_limit = 65536; // most bytes a purge reads away, so a flood cannot hold it
// How long a line waits for a caller who takes no byte at all before it drops what waits
// (at hang-up, release and the program's end): a caller who stops reading cannot hold it.
constexpr int64_t line_drain_us = 2'000'000;

} // namespace doorkit
