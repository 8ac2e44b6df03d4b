// The hang-up signals: a BBS sends SIGHUP when the caller hangs up and SIGTERM a few seconds
// later; SIGINT and SIGQUIT end a session as well. Each counts as carrier lost at the next
// poll, and wakes every wait on the line.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/posix/line.h"

namespace doorkit {

namespace {

// A hang-up signal came. Atomic, not a volatile sig_atomic_t: the sender thread reads it too.
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may store it");
int wake_pipe[2] = {-1, -1};         // written by the handler so poll wakes up

void on_hangup(int)
{
    const int saved_errno = errno;
    signalled.store(true);
    const char byte = 1;
    if (write(wake_pipe[1], &byte, 1) < 0) {
        // The pipe is full: poll wakes up all the same.
    }
    errno = saved_errno;
}

// Before anything else of the program runs, so that a hang-up in its first milliseconds is
// still a lost carrier: the session ends with the drop file written back, not killed.
__attribute__((constructor(101))) void install_signals()
{
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = on_hangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait on a dead line returns
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        sigaction(sig, &action, nullptr);
        sigaddset(&ending, sig);
    }
    // A BBS that starts the door with these blocked would never be heard hanging up.
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN); // a closed connection shows as EPIPE instead
}

} // namespace

bool hangup_signalled() { return signalled.load(); }

int hangup_poll_fd() { return wake_pipe[0]; }

void hangup_poll_drain()
{
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
}

short poll_or_hangup(int fd, short events, int timeout_ms)
{
    pollfd fds[2] = {{fd, events, 0}, {wake_pipe[0], POLLIN, 0}};
    if (poll(fds, wake_pipe[0] < 0 ? 1 : 2, timeout_ms) <= 0)
        return 0;
    return fds[0].revents;
}

} // namespace doorkit
