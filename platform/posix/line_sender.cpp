// The transmit side of the lines, as a FOSSIL driver's interrupt-driven buffer is: bytes
// gathered for a line go out within output_delay_us even while the door does not call the kit
// (a long computation between two sends). A thread of its own sleeps until the oldest waiting
// byte is due; every entry into the lines holds the same flag, so it never meets the door's
// own calls half way. The flag costs the door one exchange per call; the sender holds it
// only for a write that does not wait.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/posix/line.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

std::atomic<bool> held{false};
int door_depth = 0; // the door's own entries into the lines; only its thread enters them

// Both below are read and written only with the flag held.
bool asleep = false;   // the sender waits with no deadline: a new byte must wake it
bool stopping = false; // asks the sender to end

bool running = false; // the door's thread alone
pthread_t sender;
int wake_fd = -1;

void take()
{
    while (held.exchange(true, std::memory_order_acquire))
        sched_yield();
}

void give() { held.store(false, std::memory_order_release); }

void* send_overdue(void*)
{
    for (;;) {
        take();
        if (stopping) {
            give();
            return nullptr;
        }
        const int64_t now = monotonic_us();
        const int64_t due = lines_flush_overdue(now);
        asleep = due < 0;
        give();
        pollfd fd{wake_fd, POLLIN, 0};
        const int64_t wait_us = due < 0 ? -1 : due - now;
        if (poll(&fd, 1, wait_us < 0 ? -1 : static_cast<int>((wait_us + 999) / 1000)) > 0) {
            uint64_t count = 0;
            if (read(wake_fd, &count, sizeof count) < 0) {
                // Nothing to take: another look at the lines comes all the same.
            }
        }
    }
}

void stop_at_exit() { line_sender_stop(); }

bool start()
{
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0)
        return false;
    // Signals stay the door's thread's.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const bool started = pthread_create(&sender, nullptr, send_overdue, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started)
        std::atexit(stop_at_exit);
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

void line_sender_wake()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        running = start();
    }
    if (running && asleep) {
        asleep = false;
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
