// The key decoder on anything a terminal might send, cut into reads at any points: every
// answer keeps to its contract, and once the pause has passed nothing stays pending.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_cuts.h"
#include "platform/posix/key_decoder.h"

using namespace doorkit;

namespace {

// Decodes what is pending as the console does; false when a contract is broken.
bool drain(std::vector<uint8_t>& pending, bool settled)
{
    while (!pending.empty()) {
        uint16_t key = 0;
        size_t used = 0;
        const int result = key_decode(pending.data(), pending.size(), settled, key, used);
        if (result == 1)
            return !settled; // after the pause, a sequence is never partial any more
        if ((result != 0 && result != -1) || used == 0 || used > pending.size())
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
