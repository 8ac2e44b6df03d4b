// Counts what door_send and an idle poll cost in system calls. Run under strace: the calls
// between two marker calls (getppid) are counted, the pauses' own sleeps left out.
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"

using namespace doorkit;

namespace {

void pause_ms(long ms)
{
    const timespec pause{0, ms * 1'000'000};
    nanosleep(&pause, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const int repeat = argc > 1 ? std::atoi(argv[1]) : 200;
    door_start();
    door_session.inactivity_timeout = 0;
    getppid(); // sends in a burst, as a listing makes them
    for (int i = 0; i < repeat; ++i)
        door_send_string("hello");
    getppid(); // sends with a pause after each, as a caller's echo comes
    for (int i = 0; i < repeat; ++i) {
        door_send_string("hello");
        pause_ms(7);
    }
    getppid(); // idle polls, a pause apart, as a door waiting for a key makes them
    for (int i = 0; i < repeat; ++i) {
        door_kernel();
        pause_ms(2);
    }
    getppid();
    door_shutdown(0, 0);
}
