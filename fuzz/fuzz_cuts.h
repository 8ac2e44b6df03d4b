// Feeds a fuzz input to a decoder as reads of a line would bring it: the first byte sets
// where the reads end (every first % 8 + 1 bytes), `drain(pending, false)` decodes after each
// read and `drain(pending, true)` once the pause has passed. A broken contract (drain says
// false) or anything left pending at the end aborts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

template <typename Drain> void feed_in_cuts(const uint8_t* data, size_t size, Drain drain)
{
    if (size == 0)
        return;
    const size_t cut = data[0] % 8 + 1;
    std::vector<uint8_t> pending;
    for (size_t i = 1; i < size; i += cut) {
        for (size_t j = i; j < size && j < i + cut; ++j)
            pending.push_back(data[j]);
        if (!drain(pending, false))
            std::abort();
    }
    if (!drain(pending, true) || !pending.empty())
        std::abort();
}
