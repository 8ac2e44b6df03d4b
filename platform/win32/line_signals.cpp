// The end request on Windows, where POSIX has its hang-up and termination signals: the
// console control handler hears Ctrl-C, Ctrl-Break, the console window closed, log-off and
// shut-down, and the next poll ends the session as when the carrier is lost, so the drop
// file is written back.
#include <atomic>

#include "platform/win32/win32.h"

namespace doorkit {

namespace {

std::atomic<bool> requested{false};
std::atomic<bool> held{false}; // the sysop's shell runs: its Ctrl-C is its own
HANDLE woken = nullptr; // set with the request: a wait in progress returns at once

BOOL WINAPI on_control(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (held)
            return TRUE;
        requested = true;
        SetEvent(woken);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        requested = true;
        SetEvent(woken);
        // Windows ends the process once this returns: it returns only when the door has
        // written its files back and ended, or at the system's own limit of a few seconds.
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void end_request_watch()
{
    if (woken != nullptr)
        return;
    woken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_control, TRUE);
}

HANDLE end_request_handle()
{
    end_request_watch();
    return woken;
}

bool end_requested() { return requested; }

void end_request_hold(bool hold)
{
    end_request_watch();
    held = hold;
}

} // namespace doorkit
