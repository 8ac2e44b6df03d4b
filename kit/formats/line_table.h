// A text caller information file as a table of lines: each row says where its line goes in
// the session, how it is read and how it is written back. The readers and writers that
// several formats share live here; a format's own live beside its table.
#pragma once
#include <cstddef>
#include <cstdint>

struct info_row;

// Takes the line in `info_line` (line feed included when it had one) into the row's field.
using info_reader = void (*)(const info_row& row);
// Formats the row's line, line feed included, into `out` of `size` bytes.
using info_writer = void (*)(char* out, size_t size, const info_row& row);

struct info_row {
    uint8_t line;       // counted from 1, as BBS documents count
    void* field;        // in door_session or beside it; a raw_lines slot for a kept line
    uint8_t size;       // a text field's bytes; the character a port is read from
    info_reader read;
    info_writer write;  // nullptr in a format that is never written back
};

// Rows numbered 1, 2, 3... in order: a table that skips or repeats a line shifts the file.
template <size_t count>
constexpr bool info_rows_in_order(const info_row (&rows)[count])
{
    for (size_t i = 0; i < count; ++i)
        if (rows[i].line != i + 1)
            return false;
    return true;
}

// Reads one line per row, in order, and hands each to its reader.
void info_read_rows(int handle, const info_row* rows, size_t count);
// Replaces `file_name` in `info_path` with one line per row. When the file cannot be
// replaced it is left as it was and the sysop is told; the session's end goes on.
void info_write_rows(const char* file_name, const info_row* rows, size_t count);

// Readers.
void info_ignore(const info_row& row);
void info_keep_verbatim(const info_row& row);  // into a raw_lines slot, line feed kept
void info_take_name(const info_row& row);      // cut to the field, capitalised
void info_take_text(const info_row& row);      // cut to the field, as it is
void info_take_number(const info_row& row);    // low 16 bits, into a 16-bit field
void info_take_port(const info_row& row);      // the COM port at character `size`
// The speed as the BBS wrote it, however fast, into `baud_rate`; a line with no number on it
// leaves the session's speed unknown (`speed_unreadable`).
void info_take_speed(const info_row& row);

// Writers.
void info_put_verbatim(char* out, size_t size, const info_row& row);
void info_put_text(char* out, size_t size, const info_row& row);
void info_put_signed(char* out, size_t size, const info_row& row);   // a 16-bit field
void info_put_unsigned(char* out, size_t size, const info_row& row); // a 16-bit field
void info_put_port(char* out, size_t size, const info_row& row);     // counted from 1
void info_put_speed(char* out, size_t size, const info_row& row);    // `baud_rate` as read

// Whether the text of `info_line`, without its line feed, is `text`.
bool info_line_is(const char* text);
// A number held in a signed 8-bit field: one outside its range keeps its sign and is held
// as the nearest it can hold, so 132 columns stay wide and 256 on a flag stays nonzero.
int8_t info_small(long value);
