// A text caller information file as a table of lines: each row says where its line goes in
// the session, how it is read and how it is written back. Rows are made only by the makers
// below, each of which takes its field as the type its reader and writer handle, so a row
// cannot name a field of another type. The readers and writers that several formats share
// live here; a format's own live beside its table.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kit/formats/info_file.h"

namespace doorkit {

struct info_row;

// Takes `line` (line feed included when it had one) into the row's field; may change `line`.
using info_reader = void (*)(const info_row& row, char* line);
// Formats the row's line, line feed included, into `out` of `size` bytes.
using info_writer = void (*)(const info_row& row, char* out, size_t size);

// The session field of a row, held as the type it has.
union info_target {
    constexpr info_target() : none(nullptr) {}
    constexpr info_target(char* field) : text(field) {}
    constexpr info_target(int8_t* field) : small(field) {}
    constexpr info_target(uint8_t* field) : flag(field) {}
    constexpr info_target(int16_t* field) : number(field) {}
    constexpr info_target(uint16_t* field) : word(field) {}
    constexpr info_target(uint32_t* field) : speed(field) {}
    constexpr info_target(int64_t* field) : wide(field) {}

    std::nullptr_t none; // a line that fills no field, or fills several by its own reader
    char* text;          // a text of the row's `size` bytes, or a raw_lines slot
    int8_t* small;
    uint8_t* flag;
    int16_t* number;
    uint16_t* word;
    uint32_t* speed;
    int64_t* wide;
};

struct info_row {
    uint8_t line;      // counted from 1, as BBS documents count
    info_target field; // in door_session or beside it
    uint8_t size;      // a text field's bytes
    info_reader read;  // nullptr for a line that is only counted
    info_writer write; // nullptr for a line that is never written back
};

// The field types a row can hold, and the one each of them is held as.
template <class T>
concept info_field_type = std::constructible_from<info_target, T*> && !std::same_as<T, char>;

template <info_field_type T> T& info_field(const info_row& row)
{
    if constexpr (std::same_as<T, int8_t>)
        return *row.field.small;
    else if constexpr (std::same_as<T, uint8_t>)
        return *row.field.flag;
    else if constexpr (std::same_as<T, int16_t>)
        return *row.field.number;
    else if constexpr (std::same_as<T, uint16_t>)
        return *row.field.word;
    else if constexpr (std::same_as<T, uint32_t>)
        return *row.field.speed;
    else
        return *row.field.wide;
}

// A number held in 16 bits, signed or not; the line's value keeps its low 16 bits.
template <class T>
concept info_number_type = std::same_as<T, int16_t> || std::same_as<T, uint16_t>;

// Writes `value` and a line feed.
void info_put_number(char* out, size_t size, int64_t value);

// Readers and writers of a field of type T, as a format writes its own.
template <class T> using info_typed_reader = void (*)(T& field, char* line);
template <class T> using info_typed_writer = void (*)(const T& field, char* out, size_t size);

template <info_field_type T, info_typed_reader<T> read>
void info_read_typed(const info_row& row, char* line)
{
    read(info_field<T>(row), line);
}

template <info_field_type T, info_typed_writer<T> write>
void info_write_typed(const info_row& row, char* out, size_t size)
{
    write(info_field<T>(row), out, size);
}

template <void (*read)(char* line)> void info_read_fieldless(const info_row&, char* line)
{
    read(line);
}

template <void (*write)(char* out, size_t size)>
void info_write_fieldless(const info_row&, char* out, size_t size)
{
    write(out, size);
}

// Reads one line per row, in order, and hands each to its reader.
void info_read_rows(int handle, const info_row* rows, size_t count);
// Replaces `file_name` in `info_path` with one line per row. When the file cannot be
// replaced it is left as it was and the sysop is told; the session's end goes on.
void info_write_rows(const char* file_name, const info_row* rows, size_t count);

// The shared readers and writers; the makers pair them with their fields.
void info_keep_verbatim(const info_row& row, char* line); // line feed kept
void info_take_name(const info_row& row, char* line);     // cut to the field, capitalised
void info_take_text(const info_row& row, char* line);     // cut to the field, as it is
void info_put_verbatim(const info_row& row, char* out, size_t size);
void info_put_text(const info_row& row, char* out, size_t size);

// The COM port counted from 1, at character `at` of the line, into the port counted from 0.
void info_take_port_at(int8_t& port, const char* line, size_t at);
template <size_t at> void info_take_port(int8_t& port, char* line)
{
    info_take_port_at(port, line, at);
}
// The port, counted from 1 again.
void info_put_port(const int8_t& port, char* out, size_t size);

// The line's leading integer, its low 16 bits, into the field; no number leaves it as it was.
template <info_number_type T> void info_take_number(T& field, char* line)
{
    int64_t value;
    if (info_leading_integer(line, value))
        field = static_cast<T>(value);
}

// A node number (1 to 65535) on the line, for door_session.node; other lines name none.
void info_take_node(char* line);
// The speed as the BBS wrote it, however fast; a line with no number on it leaves the
// session's speed unknown (`speed_unreadable`).
void info_take_speed(uint32_t& speed, char* line);
void info_put_speed(const uint32_t& speed, char* out, size_t size); // as read

// Either 16-bit field, written as a signed or as an unsigned number as the format wants it.
template <info_number_type T> void info_put_signed(const T& field, char* out, size_t size)
{
    info_put_number(out, size, static_cast<int16_t>(field));
}

template <info_number_type T> void info_put_unsigned(const T& field, char* out, size_t size)
{
    info_put_number(out, size, int64_t{static_cast<uint16_t>(field)});
}

// Makers, one for each way a line is held.

// A line that is read, to keep the count, and never looked at.
constexpr info_row info_ignored(uint8_t line) { return {line, {}, 0, nullptr, nullptr}; }

// A line a format reads or writes by itself, from and into the session directly: `read`
// takes (char* line), `write` (char* out, size_t size); a nullptr reader ignores the line.
// (Whether a function is nullptr is told by its type: comparing its address is not constant
// in every build.)
template <auto read, auto write = nullptr> constexpr info_row info_own_line(uint8_t line)
{
    info_row row = info_ignored(line);
    if constexpr (!std::is_null_pointer_v<decltype(read)>)
        row.read = info_read_fieldless<read>;
    if constexpr (!std::is_null_pointer_v<decltype(write)>)
        row.write = info_write_fieldless<write>;
    return row;
}

// A field a format reads and writes with its own functions for the field's type: `write` is
// an info_typed_writer<T>, or nullptr in a format that is never written back.
template <info_field_type T, info_typed_reader<T> read, auto write = nullptr>
constexpr info_row info_own(uint8_t line, T& field)
{
    if constexpr (std::is_null_pointer_v<decltype(write)>)
        return {line, &field, 0, info_read_typed<T, read>, nullptr};
    else
        return {line, &field, 0, info_read_typed<T, read>, info_write_typed<T, write>};
}

// A raw_lines slot: the line as it was, written back as it was.
constexpr info_row info_kept(uint8_t line, char (&slot)[raw_line_size])
{
    return {line, slot, 0, info_keep_verbatim, info_put_verbatim};
}

// A name, cut to its field and capitalised; written as it is held.
template <size_t size>
requires(size <= UINT8_MAX) constexpr info_row info_name(uint8_t line, char (&field)[size])
{
    return {line, field, static_cast<uint8_t>(size), info_take_name, info_put_text};
}

// A text, cut to its field; written as it is held.
template <size_t size>
requires(size <= UINT8_MAX) constexpr info_row info_text(uint8_t line, char (&field)[size])
{
    return {line, field, static_cast<uint8_t>(size), info_take_text, info_put_text};
}

// A 16-bit number, written back signed ("%d").
template <info_number_type T> constexpr info_row info_signed(uint8_t line, T& field)
{
    return info_own<T, info_take_number<T>, info_put_signed<T>>(line, field);
}

// A 16-bit number, written back unsigned ("%u").
template <info_number_type T> constexpr info_row info_unsigned(uint8_t line, T& field)
{
    return info_own<T, info_take_number<T>, info_put_unsigned<T>>(line, field);
}

// The connect speed, written back as read.
constexpr info_row info_speed(uint8_t line, uint32_t& speed)
{
    return info_own<uint32_t, info_take_speed, info_put_speed>(line, speed);
}

// The COM port counted from 1, read from character `at` of the line; written counted from 1.
template <size_t at = 0> constexpr info_row info_port(uint8_t line, int8_t& port)
{
    return info_own<int8_t, info_take_port<at>, info_put_port>(line, port);
}

// Rows numbered 1, 2, 3... in order: a table that skips or repeats a line shifts the file.
template <size_t count> constexpr bool info_rows_in_order(const info_row (&rows)[count])
{
    for (size_t i = 0; i < count; ++i)
        if (rows[i].line != i + 1)
            return false;
    return true;
}

// Whether `line`, without its line feed, is `text`.
bool info_line_is(const char* line, const char* text);
// A number held in a signed 8-bit field: one outside its range keeps its sign and is held
// as the nearest it can hold, so 132 columns stay wide and 256 on a flag stays nonzero.
int8_t info_small(int64_t value);

} // namespace doorkit
