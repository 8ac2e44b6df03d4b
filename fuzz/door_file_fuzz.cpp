// One of the door's own inputs (vok_door.cfg, ignore.cfg) replaced by the fuzzer's
// bytes, in a whole session where the caller searches the download log.
#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, std::string> files = fuzz_board();
    files[DOOR_FILE] = std::string(reinterpret_cast<const char*>(data), size);
    fuzz_run_door(std::move(files),
                  {caller_sends(10, "d"),
                   caller_sends(20, "c\r"),
                   caller_sends(40, "    "),
                   caller_sends(60, " ")});
    return 0;
}
