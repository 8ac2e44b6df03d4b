// What the parts of the Windows platform tell each other. Nothing outside platform/win32
// includes it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace doorkit {

// --- the lines (fossil_driver.cpp) ---

void lines_flush(); // every byte transmitted so far is written
// The door waits (for input, a pause, a shell) from now on, or no longer.
void lines_waiting(bool waiting);
// The same for the length of a scope.
struct waiting_on_lines {
    waiting_on_lines() { lines_waiting(true); }
    ~waiting_on_lines() { lines_waiting(false); }
    waiting_on_lines(const waiting_on_lines&) = delete;
    waiting_on_lines& operator=(const waiting_on_lines&) = delete;
};
bool lines_ready(); // a line has a byte, lost its carrier or has room again
// Puts the handles worth waiting on into `handles` (at most `room`); the number put.
// `look_soon` is set where a line can only be looked at, not waited on.
size_t lines_wait_handles(HANDLE* handles, size_t room, bool& look_soon);
void lines_after_wait(); // a line's handle was signalled: reads into the lines' own buffers
void lines_close_all();  // at the end of the program: written out, ports let go

// --- the sysop's console (terminal.cpp) ---

void terminal_settle(); // decides, once, whether the console is drawn
bool terminal_drawn();
// Draws the screen model if it changed, but no sooner than a short interval after the last
// draw.
void terminal_draw();
// Milliseconds until a changed model is due to be drawn, or -1 when it has not changed.
int terminal_draw_ms();
HANDLE terminal_wait_handle(); // the console's input to wait on, or nullptr
void terminal_after_wait();    // takes the console's events: keys queued, the rest dropped
bool terminal_key_ready();
void terminal_suspend(); // the console as it was before the door, for the shell
void terminal_resume();  // back, with the full screen drawn again
void terminal_close();

// --- names (dos_names.cpp) ---

// A name as the BBS and the sysop write it (the ANSI code page), as the wide calls take it.
std::wstring wide_name(const char* name);
std::string narrow_name(const wchar_t* name);
// The system's own words for `error` (a GetLastError code), without a closing full stop.
const char* system_words(DWORD error);

// --- the end request (line_signals.cpp) ---

void end_request_watch();     // installs the console control handler, once
HANDLE end_request_handle();  // an event set when the request comes, to wait on
bool end_requested();         // Ctrl-C, Ctrl-Break, the console closed, log-off or shut-down
void end_request_hold(bool hold); // while held, Ctrl-C and Ctrl-Break are the shell's

// --- the clock (clock.cpp) ---

int64_t monotonic_ms();

} // namespace doorkit
