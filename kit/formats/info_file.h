// What the caller information formats share: name form, counted strings, paths, bounded
// line reads, leading integers, and the critical errors of start-up.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kit/session/kit_state.h"

namespace doorkit {

constexpr int info_read_size = 255; // a converted line: at most 254 characters with its LF
constexpr int raw_read_size = 80;   // a verbatim line: at most 79 characters with its LF

extern const char text_info_missing[];
extern const char text_info_invalid[];
extern const char text_no_fossil[];
extern const char text_bad_baud[];

// Lower case, then upper case for the first character and each one after a blank; one
// trailing line feed removed.
void door_capitalise_name(char* text);
// `src` is a length byte and characters; a length above `max_length` reads as empty.
char* door_from_counted_string(char* dst, const uint8_t* src, uint8_t max_length);
// Writes the length byte and at most `max_length` characters; nothing behind them.
uint8_t* door_to_counted_string(uint8_t* dst, uint8_t max_length, const char* src);
// `directory`, a backslash unless it ends in one, and `file_name`, in the kit's buffer.
const char* door_join_path(const char* directory, const char* file_name);

// Tells the sysop that a caller information file could not be written back.
void info_report_unwritten(const char* file_name);

// Prints one of the texts above and one more line end for the sysop, and ends with 0.
[[noreturn]] void door_critical_error(const char* message);

// Opens a caller information file in `info_path` for reading as text; dos_no_handle if absent.
int info_open(const char* file_name);
// Reads the next line into `buffer` by a bounded read of `read_size` bytes; a longer line
// keeps what fits and loses the rest, so the following lines stay in their places. A UTF-8
// byte order mark at the start of the file is not part of its first line. A file that ends
// first is an invalid caller information file.
void info_read_line(int handle, char* buffer, size_t read_size);
// The line's leading decimal integer as a formatted scan takes it (white space, a sign,
// digits); false, and `value` untouched, when the line does not begin with a number.
bool info_leading_integer(const char* text, int64_t& value);
// Copies at most size - 1 characters of `src` and a NUL.
void info_copy(char* dst, size_t size, const char* src);

} // namespace doorkit
