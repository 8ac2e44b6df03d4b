// The log reader's first look at raw log bytes: where a line may hold the search text. It
// looks for the needle's rarest bytes only, so most of a log is passed over a vector at a
// time, and the lines it points at are read as DOS text and checked whole.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vok {

constexpr size_t needle_max = 64; // longer than any search text

// What the scan looks for, chosen once per search.
struct needle_plan {
    char text[needle_max]; // the needle, upper case; bytes a to z never occur in it
    size_t length;
    // Two bytes of the needle and their places in it, blind to case. With `pair` clear only
    // `first` is looked for (at place 0 of the scan, whatever its place in the needle).
    uint8_t first, second;
    size_t first_at, second_at;
    // Two bytes at a fixed distance: a carriage return inside a line (DOS text drops it)
    // could part them, so such a carriage return is pointed at too.
    bool pair;
};

// Chooses the needle's bytes by how rare they are in `sample` (the log's first block).
void plan_needle(needle_plan& plan, const char* needle, const char* sample, size_t sample_length);

enum class scan_path : uint8_t { portable, sse2, avx2 };

// Whether this processor can run `path`.
bool scan_path_available(scan_path path);
// The widest path this processor has.
scan_path best_scan_path();

// The first place in text[0, length) that may belong to a line holding the needle: a place
// where the plan's bytes are found (with `pair`, the second at its distance from the first),
// or a carriage return not followed by a line feed. `length` when there is none. Every path
// answers the same.
size_t find_candidate(const needle_plan& plan, const char* text, size_t length, scan_path path);

} // namespace vok
