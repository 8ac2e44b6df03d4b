// A caller information file as a BBS might leave it: start-up reads it, and the session ends
// at once, writing back what the format writes back.
#include "fuzz/fuzz_board.h"
#include "kit/session/door_session.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, std::string> files;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
#ifdef BESIDE_DORINFO
    files["DORINFO1.DEF"] = fuzz_board().at("DORINFO1.DEF");
#endif
    files[DROP_FILE] = bytes;
    scenario scene;
    scene.files = files;
    scene.before = door_kit_reset;
    scene.body = [] {
        door_start();
        door_shutdown(0, 1);
    };
    // A file may rightly end the session early (no time left: 3); anything else is a find.
    const int code = run_scenario(scene).exit_code;
    if (code != 0 && code != 3)
        std::abort();
    return 0;
}
