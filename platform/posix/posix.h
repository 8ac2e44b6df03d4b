// What the parts of the POSIX platform tell each other. Nothing outside platform/posix
// includes it.
#pragma once
#include <poll.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace doorkit {

// --- the lines (fossil_driver.cpp) ---

void lines_flush(); // every byte transmitted so far is written
bool lines_ready(); // a line has a byte, lost its carrier or has room again; a hang-up signal
// Adds the descriptors worth waiting on to `fds` (at most `room`); the number added.
size_t lines_poll_fds(pollfd* fds, size_t room);
// Reads, into the lines' own buffers, from the descriptors that poll found ready.
void lines_after_poll(const pollfd* fds, size_t count);
bool lines_ever_opened();   // a FOSSIL initialise opened a line in this run
bool lines_end_signalled(); // a hang-up, termination, interrupt or quit signal came
// Whether `file` is, or would be, a caller's line: an open line, or before any is open, what
// a DOOR_COM variable names.
bool lines_use_file(const struct stat& file);
void lines_close_all(); // at the end of the program: written out, ttys set back

// --- the sysop's terminal (terminal.cpp) ---

void terminal_settle(); // decides, once, whether the console is drawn and where
bool terminal_drawn();
// Draws the screen model if it changed, but no sooner than a short interval after the last
// draw: a door that sends and waits by turns (a listing's pages) is not drawn page by page.
void terminal_draw();
// Milliseconds until a changed model is due to be drawn, or -1 when it has not changed.
int terminal_draw_ms();
int terminal_poll_fd();     // the terminal's descriptor to wait on, or -1
void terminal_after_poll(); // the descriptor was ready: read and decode keys
bool terminal_key_ready();
// Milliseconds until bytes that may begin a key sequence settle (a lone Esc), or -1.
int terminal_settle_ms();
void terminal_decode_settled(); // decodes what has waited out the pause
int terminal_suspend();         // ncurses steps aside; the terminal's descriptor
void terminal_resume();         // back, with the full screen drawn again
void terminal_close();

// --- the terminal descriptions (terminfo.cpp) ---

// Whether this machine has a terminfo entry for `type`. Asked before newterm, which keeps
// what it allocated for a type it then refuses.
bool terminfo_known(const char* type, int fd);

// --- the clock (clock.cpp) ---

int64_t monotonic_ms();
// The clock the ticks are read from: the monotonic clock, behind it by at most its resolution.
int64_t coarse_ms();
int64_t coarse_resolution_ms();
int64_t monotonic_us();

} // namespace doorkit
