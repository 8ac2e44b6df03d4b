// The telnet filter on anything a caller might send: the door's data does not depend on how
// the bytes were cut into reads, and what the door sends comes back through a filter as it
// was sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/telnet_filter.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t cut = data[0] % 8 + 1;
    ++data;
    --size;

    std::string whole, pieces;
    telnet_filter at_once, in_pieces;
    at_once.receive(data, size, whole);
    for (size_t i = 0; i < size; i += cut)
        in_pieces.receive(data + i, size - i < cut ? size - i : cut, pieces);
    if (whole != pieces || whole.size() > size)
        std::abort();

    // Sent and received again: the same bytes.
    const std::string plain(reinterpret_cast<const char*>(data), size);
    telnet_filter sender, receiver;
    sender.send(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    const std::string wire = sender.take_output();
    std::string back;
    receiver.receive(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), back);
    if (back != plain)
        std::abort();
    return 0;
}
