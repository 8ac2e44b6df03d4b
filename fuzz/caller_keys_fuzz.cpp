// The decoder of the caller's key sequences on anything a line might bring, cut into polls at
// any points: every answer keeps to its contract, a sequence is never waited for past its
// longest, and once the pause has passed nothing stays pending.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_cuts.h"
#include "kit/io/key_sequences.h"

using namespace doorkit;

namespace {

// Decodes what is pending as the kit does; false when a contract is broken.
bool drain(std::vector<uint8_t>& pending, bool settled)
{
    while (!pending.empty()) {
        key_sequence out{};
        const key_scan scan = key_sequence_decode(pending.data(), pending.size(), settled, out);
        if (scan == key_scan::need_more)
            return !settled && pending.size() < key_sequence_most && pending[0] == 0x1B;
        size_t used = 1;
        if (scan == key_scan::complete) {
            used = out.used;
            if (pending[0] != 0x1B || (out.report && out.key != 0))
                return false;
        }
        if (used == 0 || used > pending.size())
            return false;
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    feed_in_cuts(data, size, drain);
    return 0;
}
