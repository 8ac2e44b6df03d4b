// The lines' own side, as a FOSSIL driver's interrupt-driven buffers are: bytes gathered for a
// line go out within output_delay_us even while the door computes without calling the kit.
// The door writes what it gathered itself, at its next wait or sooner (line_io.cpp); a thread
// of the driver's writes only what the door left waiting too long, and, where the far side had
// no room, as it makes some. It sleeps while nothing waits, so a waiting door costs no CPU, and
// a listing wakes it about once per delay, not once per page. One mutex guards the lines
// between the two.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/line.h"
#include "platform/posix/posix.h"

namespace doorkit {

std::mutex lines_mutex;

namespace {

// These are read and written only with the lock held.
bool started = false; // the sender was asked for (once: it may fail to start)
bool running = false; // it runs
bool timing = false;  // it sleeps until a byte falls due, and needs no wake-up

pthread_t sender;
pid_t sender_process = 0; // where the sender runs; written once, before it starts
int wake_fd = -1;
// What the door adds to the wake-up's counter: bytes were gathered just now; or the sender is
// to end, whatever else the counter holds.
constexpr uint64_t wake_gathered = 1;
constexpr uint64_t wake_stop = uint64_t{1} << 40;

constexpr size_t most_fds = 24; // two for each of the ten ports, the wake-up, with room

void wake(uint64_t why)
{
    if (write(wake_fd, &why, sizeof why) < 0) {
        // The counter is full: the sender has a wake-up waiting already.
    }
}

void* write_when_due(void*)
{
    pollfd fds[most_fds];
    size_t count = 0;    // the lines whose far side had no room, from the last look
    int64_t due_us = -1; // from then until the next byte falls due, -1 for none
    for (;;) {
        fds[count] = pollfd{wake_fd, POLLIN, 0};
        const timespec limit{static_cast<time_t>(due_us / 1'000'000),
                             static_cast<long>(due_us % 1'000'000 * 1000)};
        const int ready = ppoll(fds, count + 1, due_us < 0 ? nullptr : &limit, nullptr);
        uint64_t wakes = 0;
        if (ready > 0 && fds[count].revents != 0 && read(wake_fd, &wakes, sizeof wakes) < 0)
            wakes = 0;
        if (wakes >= wake_stop)
            return nullptr;
        bool room = false;
        for (size_t i = 0; i < count && ready > 0; ++i)
            room = room || fds[i].revents != 0;
        if (wakes != 0 && !room) {
            // Bytes gathered just now: nothing falls due sooner, and the door, which is
            // gathering, need not meet a look now.
            due_us = sender_due_us;
            continue;
        }
        const std::lock_guard<std::mutex> lock(lines_mutex);
        if (room)
            lines_room_came(fds, count);
        count = lines_write_due(monotonic_us(), fds, most_fds - 1, due_us);
        timing = due_us >= 0;
    }
}

void stop_at_exit() { line_sender_stop(); }

// False when no thread can be had: status calls then write by the clock.
bool start()
{
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0)
        return false;
    // Signals stay the door's thread's.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const bool created = pthread_create(&sender, nullptr, write_when_due, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!created)
        return false;
    sender_process = getpid();
    std::atexit(stop_at_exit);
    return true;
}

} // namespace

short line_wait(int fd, short events, int timeout_ms)
{
    lines_mutex.unlock();
    const short revents = poll_or_hangup(fd, events, timeout_ms);
    lines_mutex.lock();
    return revents;
}

void line_sender_gathered()
{
    if (!started) {
        started = true;
        running = start();
    }
    if (running && !timing) {
        timing = true;
        wake(wake_gathered);
    }
}

bool line_sender_running() { return running; }

void line_sender_stop()
{
    // A child the door forked has no sender, and the lock may have been held at the fork.
    if (sender_process != getpid())
        return;
    {
        const std::lock_guard<std::mutex> lock(lines_mutex);
        if (!running)
            return;
        running = false;
    }
    wake(wake_stop);
    pthread_join(sender, nullptr);
}

} // namespace doorkit
