// The caller's bytes and the sysop's keys into a running session: the input ring, line
// input, page prompts, hotkeys and chat. Each input byte pair is one event: the first byte
// says who and when, the second is the byte typed (a local key takes the next byte too).
// The input's length chooses the caller's character set and whether the door asks the
// terminal what it is.
#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, std::string> files = fuzz_board();
    std::string log;
    for (int i = 0; i < 40; ++i)
        log += "03/0" + std::to_string(i % 10) + "/1993 D:\\FILES\\AREA\\FILE" + std::to_string(i) +
               ".ZIP - USER-" + std::to_string(i) + "\r\n";
    files["DOWNLOAD.LOG"] = log;
    std::vector<sim_event> events;
    uint32_t tick = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t control = data[i];
        tick += control & 0x3F;
        if (control & 0x80) {
            const uint8_t scan = i + 2 < size ? data[i + 2] : 0;
            events.push_back(sysop_presses(tick, static_cast<uint16_t>(scan << 8 | data[i + 1])));
            ++i;
        } else if (control & 0x40) {
            events.push_back(carrier_drops(tick));
        } else {
            events.push_back(caller_sends(tick, std::string(1, static_cast<char>(data[i + 1]))));
        }
    }
    // A caller whose terminal takes UTF-8, and the detection at the start, by the input's length:
    // the typing then goes through the UTF-8 decoder and the cursor report reader.
    std::map<std::string, std::string> environment;
    if (size % 2 == 1)
        environment["DOOR_CHARSET"] = "utf-8";
    if (size % 4 >= 2)
        environment["DOOR_DETECT"] = "1";
    fuzz_run_door(files, events, environment);
    return 0;
}
