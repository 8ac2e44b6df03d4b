// A door that sends a byte and then computes without calling the kit, again and again: how
// late its bytes reach the caller. Prints the moment of each send, in microseconds of the
// monotonic clock, for the bench to set beside the moments the bytes came.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include <doorkit/door.h>

namespace {

long long now_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    const int repeat = argc > 1 ? std::atoi(argv[1]) : 50;
    const long long compute_us = argc > 2 ? std::atoll(argv[2]) : 20'000;
    door_start();
    for (int i = 0; i < repeat; ++i) {
        const long long sent = now_us();
        door_send("x", 1, true);
        std::fprintf(stderr, "%lld\n", sent);
        volatile unsigned long spin = 0;
        while (now_us() - sent < compute_us)
            spin = spin + 1;
    }
    door_shutdown(0, 0);
}
