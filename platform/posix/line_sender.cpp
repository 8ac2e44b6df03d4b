// The lines' own side, as a FOSSIL driver's interrupt-driven buffers are: bytes gathered for a
// line go out when due even while the door does not call the kit (a long computation between
// two sends), and input is noticed as it comes, so that the driver's calls need neither the
// clock nor a system call to answer. A thread of its own looks at the lines every millisecond
// while the door goes on, and while the door waits sleeps until a byte is due or room comes.
// What is due it leaves to the door's next call, and writes itself only when that does not
// come. Every entry into the lines holds the same flag, so the thread never meets the door's
// own calls half way; the flag costs the door one exchange per call.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/posix/line.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

std::atomic<bool> held{false};
int door_depth = 0; // the door's own entries into the lines; only its thread enters them

// These are read and written only with the flag held.
bool idle = false;         // the sender waits with no time limit
bool door_waiting = false; // the door waits in a poll of its own
bool stopping = false;     // asks the sender to end

bool running = false; // the door's thread alone
pthread_t sender;
int wake_fd = -1;

// While the door goes on, the sender looks this often: input is noticed as soon as the
// driver's own look by the clock did, and no byte gathered waits for a wake-up call.
constexpr int64_t busy_look_us = 1000;
constexpr size_t most_fds = 24; // two for each of the ten ports, the wake-up, with room

void take()
{
    while (held.exchange(true, std::memory_order_acquire))
        sched_yield();
}

void give() { held.store(false, std::memory_order_release); }

// The sender's own take: the door may hold the flag for long (a receive or a drain waits
// with it), and the sender has no reason to spin meanwhile.
void take_patiently()
{
    for (long pause_ns = 20'000; held.exchange(true, std::memory_order_acquire);) {
        const timespec pause{0, pause_ns};
        nanosleep(&pause, nullptr);
        pause_ns = pause_ns < 2'000'000 ? pause_ns * 2 : pause_ns;
    }
}

void* send_when_due(void*)
{
    pollfd fds[most_fds];
    for (;;) {
        take_patiently();
        if (stopping) {
            give();
            return nullptr;
        }
        int64_t wait_us = -1;
        const size_t count =
            lines_sender_look(monotonic_us(), !door_waiting, fds, most_fds - 1, wait_us);
        if (!door_waiting && (wait_us < 0 || wait_us > busy_look_us))
            wait_us = busy_look_us;
        idle = wait_us < 0;
        give();
        fds[count] = pollfd{wake_fd, POLLIN, 0};
        const timespec limit{static_cast<time_t>(wait_us / 1'000'000),
                             static_cast<long>(wait_us % 1'000'000 * 1000)};
        if (ppoll(fds, count + 1, wait_us < 0 ? nullptr : &limit, nullptr) <= 0)
            continue;
        if (fds[count].revents != 0) {
            uint64_t wakes = 0;
            if (read(wake_fd, &wakes, sizeof wakes) < 0) {
                // Taken already: the look comes all the same.
            }
        }
        take_patiently();
        lines_sender_saw(fds, count);
        give();
    }
}

void stop_at_exit() { line_sender_stop(); }

// A child forked by the door has no sender: its driver calls look by the clock again, and
// the flag, which the sender may have held at the fork, is free.
void forget_in_child()
{
    running = false;
    held.store(false, std::memory_order_relaxed);
}

bool start()
{
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0)
        return false;
    // Signals stay the door's thread's.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const bool started = pthread_create(&sender, nullptr, send_when_due, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started) {
        std::atexit(stop_at_exit);
        pthread_atfork(nullptr, nullptr, forget_in_child);
    }
    return started;
}

void wake()
{
    const uint64_t one = 1;
    if (write(wake_fd, &one, sizeof one) < 0) {
        // The counter is full: the sender has a wake-up waiting already.
    }
}

} // namespace

lines_guard::lines_guard()
{
    if (door_depth++ == 0)
        take();
}

lines_guard::~lines_guard()
{
    if (--door_depth == 0)
        give();
}

bool line_sender_running() { return running; }

void line_sender_wake()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        running = start();
    }
    if (running)
        wake();
}

void line_sender_door_waits(bool waiting)
{
    door_waiting = waiting;
    if (running && !waiting && idle) {
        idle = false;
        wake();
    }
}

void line_sender_stop()
{
    if (!running)
        return;
    running = false;
    take();
    stopping = true;
    give();
    wake();
    pthread_join(sender, nullptr);
}

} // namespace doorkit
