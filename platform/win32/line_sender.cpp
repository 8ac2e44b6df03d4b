// The transmit side of the Windows lines: one thread alone writes. The door appends what it
// transmits and wakes it; the thread writes a line's bytes once the oldest has waited
// output_delay_us (or at once when the door waits or ends), so a listing costs a few writes
// a page and the caller still has every byte within 5 ms while the door computes.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/win32/line.h"
#include "platform/win32/win32.h"

namespace doorkit {

std::mutex lines_mutex;
std::atomic<int64_t> line_write_progress{0};

namespace {

std::condition_variable changed; // bytes were appended or written, or the sender is to stop
std::thread sender;
bool stopping = false;
std::atomic<bool> abandon{false}; // a drain gave up: the write in progress ends
HANDLE room = nullptr;

// The line whose bytes are due first, and when; nullptr when none waits.
line* next_due(int64_t& due_us)
{
    line* first = nullptr;
    for (line& l : lines_all()) {
        if (!l.open || l.output.empty() || l.writing > 0)
            continue;
        const int64_t due = l.write_now ? 0 : l.output_since_us + output_delay_us;
        if (first == nullptr || due < due_us) {
            first = &l;
            due_us = due;
        }
    }
    return first;
}

void run()
{
    std::unique_lock<std::mutex> lock(lines_mutex);
    while (!stopping) {
        int64_t due_us = 0;
        line* l = next_due(due_us);
        if (l == nullptr) {
            changed.wait(lock);
            continue;
        }
        const int64_t now = line_clock_us();
        if (due_us > now) {
            changed.wait_for(lock, std::chrono::microseconds(due_us - now));
            continue;
        }
        std::string bytes;
        bytes.swap(l->output);
        l->writing = bytes.size();
        const bool was_held = l->held;
        lock.unlock();
        const bool written = line_write(*l, bytes, abandon);
        lock.lock();
        l->writing = 0;
        abandon = false;
        if (!written)
            l->broken = true;
        l->progress_us = line_clock_us();
        if (l->output.empty())
            l->write_now = false;
        if (was_held)
            SetEvent(room);
        changed.notify_all();
    }
}

} // namespace

int64_t line_clock_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

HANDLE line_room_event()
{
    if (room == nullptr)
        room = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return room;
}

void line_sender_wake()
{
    line_room_event();
    if (!sender.joinable() && !stopping)
        sender = std::thread(run);
    changed.notify_all();
}

void line_sender_drain(std::unique_lock<std::mutex>& lock, line& l)
{
    if (l.output.empty() && l.writing == 0)
        return;
    l.write_now = true;
    line_sender_wake();
    l.progress_us = line_clock_us();
    while ((!l.output.empty() || l.writing > 0) && !l.broken) {
        const int64_t progress = std::max<int64_t>(l.progress_us, line_write_progress);
        const int64_t left = progress + line_drain_us - line_clock_us();
        if (left <= 0) {
            abandon = l.writing > 0; // the caller takes nothing: what is left is dropped
            break;
        }
        changed.wait_for(lock, std::chrono::microseconds(left));
    }
    l.output.clear();
}

void line_sender_stop()
{
    {
        const std::lock_guard<std::mutex> lock(lines_mutex);
        stopping = true;
    }
    changed.notify_all();
    // A write the far side never takes would hold the join: the process ends without it.
    if (sender.joinable())
        sender.detach();
}

} // namespace doorkit
