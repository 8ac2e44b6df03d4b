// The DOS services: files, the current directory, running a program, ending the program.
// Names are DOS names: a backslash separates directories and ".\" is the current one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

enum class dos_open_mode : uint8_t {
    read_text, // carriage returns are dropped; a Ctrl-Z ends the file where nothing but
               // Ctrl-Z, CR and LF follow it, and is an ordinary byte anywhere else
    read_binary,
    write_binary, // an existing file, written from its start; never created or truncated
    replace_text,   // a new file whose lines end in CR LF; it replaces the old one when closed
    replace_binary, // a new file of the bytes as written; it replaces the old one when closed
};

constexpr int dos_no_handle = -1;

// Why an open failed. Only not_found says that the file is not there.
enum class dos_error : uint8_t {
    none,
    not_found,
    access_denied,
    too_many_open, // no handle is free
    not_a_file,    // a directory or a device in its place
    other,
};

// A handle, or dos_no_handle when the file cannot be opened.
int dos_open(const char* name, dos_open_mode mode);
// The cause of the last dos_open that failed.
dos_error dos_open_failure();
// Reads one line, the line feed included, into `buffer`: at most size - 1 bytes, then a NUL.
// A longer line is left to the next read. Returns the bytes read (a line may hold NULs),
// 0 at the end of the file.
size_t dos_read_line(int handle, char* buffer, size_t size);
// The number of bytes read or written.
size_t dos_read(int handle, void* buffer, size_t count);
size_t dos_write(int handle, const void* data, size_t count);
// Whether a Ctrl-Z at byte `offset` of a file opened read_binary would end it as a text file
// (see read_text), for a reader that keeps the raw bytes and reads only some lines as text.
bool dos_text_ends_at(int handle, uint64_t offset);
// A window onto a file's bytes for a reader that goes through a large file once, from its
// start on (the log scan), so that it looks at each byte where it already is: in the
// platform's own buffer, or the simulated platform's file in memory. Every platform keeps
// this contract:
// - `handle` is open read_binary. The window holds the file's bytes as they are on disk from
//   `offset` on: at most `size` of them, never more than dos_view_size, fewer where the
//   platform's windows are smaller.
// - It ends further into the file than the last window of the handle ended, unless nothing
//   more is there: then it ends where the last one did (length 0 when `offset` is there), and
//   that is the end of the file. A file that grows is seen to grow by the next call; one cut
//   short ends where its reads end.
// - The bytes stay valid and unchanged until the next dos_view_at of any handle or the
//   handle's dos_close; each call ends the last window. One file is viewed at a time.
// - `offset` never goes back before the last window's offset, nor on past its end: the
//   platform keeps the last window's bytes from `offset` on and reads on behind them, so a
//   pipe or a device is viewed as a file is.
// - A read that fails ends the file there, and the handle's dos_close answers false.
// The real platforms read windows rather than map them: a mapped window costs a page fault
// for every few pages and a small page each, and maps of large pages would not fit the bound.
struct dos_view {
    const uint8_t* bytes;
    size_t length;
};
// Resident while in use, so bounded; small enough that a core's cache still holds a window
// read into it while the scan looks at it.
constexpr size_t dos_view_size = 256 * 1024;
dos_view dos_view_at(int handle, uint64_t offset, size_t size);
// Whether reads of `handle` come from a file on disk, and so never wait for another program
// to write more (a pipe, a FIFO or a device may).
bool dos_reads_at_hand(int handle);
// False when a read went wrong, or when anything written could not be kept: a replaced file
// then stays as it was.
bool dos_close(int handle);

// The files whose names match `pattern`, a DOS name whose last component may hold the
// wildcards * and ? (matched without regard to case), one at a time as DOS finds them: the
// name alone, at most size - 1 characters and a NUL, into `name`. False when none is left.
bool dos_find_first(const char* pattern, char* name, size_t size);
bool dos_find_next(char* name, size_t size);

// The character that separates a directory from the name in it, as the system writes paths.
char dos_path_separator();
// The existing file `name` names, as the system spells it (found without regard to case, the
// separators the system's own): at most size - 1 characters and a NUL. False when none is.
bool dos_true_name(const char* name, char* buffer, size_t size);

bool dos_get_directory(char* buffer, size_t size);
bool dos_set_directory(const char* path);

// An environment variable, or nullptr when it is not set.
const char* dos_getenv(const char* name);
// The command processor the shell hotkey runs, or nullptr where no shell may be run: each
// platform's whole policy for the sysop's shell is in this one call.
const char* dos_shell_program();
// Runs `program` on the sysop's terminal and waits for it to end; false when it could not be
// started.
bool dos_run(const char* program);

// Appends `line` and a line feed to the file `name`, made when it is not there, in one write:
// lines from doors on other nodes sharing the file never mix. False when it cannot.
bool dos_append_line(const char* name, const char* line);
// A lock that every process sharing a file respects: shared locks exclude only an exclusive
// one, an exclusive one excludes every other.
enum class dos_lock_mode : uint8_t { shared, exclusive };

// Locks the file `name`, waiting while another process holds a lock that excludes this one.
// The lock lies on a file of its own beside it, `name` and ".lock", made when it is not there
// and left in place, so that `name` itself may be replaced while the lock is held. A lock
// handle, or dos_no_handle when it cannot be taken (no such directory, no permission).
int dos_lock(const char* name, dos_lock_mode mode);
void dos_unlock(int lock);

// The system's own words for the last failure of a file call (an open, write, close or append).
const char* dos_failure_text();

// Whether the system asked the program to end (on POSIX a hang-up, termination, interrupt or
// quit signal): the session then ends as when the caller's carrier is lost.
bool dos_end_requested();

// Ends the program with the low 8 bits of `code` as its status.
[[noreturn]] void dos_exit(int code);

} // namespace doorkit
