// The DOOR_COM value parser on any text: every result is one that the line opening can
// use as it stands, with its names terminated inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/line_value.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data),
                           size); // cut at a NUL, as getenv would
    const line_value v = parse_line_value(text.c_str());
    if (std::memchr(v.name, '\0', sizeof v.name) == nullptr ||
        std::memchr(v.port, '\0', sizeof v.port) == nullptr)
        std::abort();
    const bool has_descriptor = v.kind == line_kind::descriptor && v.well_formed;
    if (has_descriptor != (v.descriptor >= 0))
        std::abort();
    if (!v.well_formed && (v.name[0] != '\0' || v.port[0] != '\0'))
        std::abort();
    if (v.kind == line_kind::tcp && v.well_formed && v.name[0] == '\0')
        std::abort();
    if (v.kind == line_kind::device && v.well_formed &&
        std::strcmp(v.name, text.c_str() + (v.telnet ? 7 : 0)) != 0)
        std::abort();
    if (v.telnet != (std::strncmp(text.c_str(), "telnet:", 7) == 0))
        std::abort();
    return 0;
}
