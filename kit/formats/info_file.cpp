// Start-up's reading of the caller information file: finding it, the shared field fixes,
// and the fatal errors a missing or bad file ends with.
#include "kit/formats/info_file.h"

#include <cstdio>
#include <cstring>

#include "kit/session/door_log.h"
#include "kit/session/door_session.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace doorkit {

const char text_info_missing[] =
    "Critical Error [DoorKit]: Door caller information file missing.\n";
const char text_info_invalid[] = "Critical Error [DoorKit]: Invalid door caller information file\n";
const char text_no_fossil[] = "Critical Error [DoorKit]: Fossil driver not installed.\n";
const char text_bad_baud[] = "Critical Error [DoorKit]: Invalid Baud rate\n";

namespace {

// Editors of today put it before the first line; it is no part of the caller's name.
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr size_t byte_order_mark_length = sizeof byte_order_mark - 1;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads what is left of a line that did not fit its read.
void skip_rest_of_line(int handle)
{
    char rest[64];
    size_t n;
    while ((n = dos_read_line(handle, rest, sizeof rest)) > 0)
        if (rest[n - 1] == '\n')
            return;
}

// A bounded line read that leaves out a byte order mark before the file's first line.
size_t read_line(int handle, char* buffer, size_t read_size)
{
    if (!kit.info_first_line_next)
        return dos_read_line(handle, buffer, read_size);
    kit.info_first_line_next = 0;
    size_t n = dos_read_line(handle, buffer, byte_order_mark_length + 1);
    if (n == byte_order_mark_length && std::memcmp(buffer, byte_order_mark, n) == 0)
        n = 0;
    else if (n < byte_order_mark_length || buffer[n - 1] == '\n')
        return n;
    return n + dos_read_line(handle, buffer + n, read_size - n);
}

// The name of the file just opened as it is on disk (DOOR32.SYS where the kit asked for
// door32.sys), for the sysop's messages.
void keep_name_on_disk(const char* file_name)
{
    const char* name = file_name;
    char on_disk[joined_path_size];
    if (dos_true_name(kit.joined_path, on_disk, sizeof on_disk)) {
        const char* slash = std::strrchr(on_disk, dos_path_separator());
        name = slash != nullptr ? slash + 1 : on_disk;
    }
    info_copy(kit.info_file_read, sizeof kit.info_file_read, name);
}

} // namespace

void door_capitalise_name(char* text)
{
    for (char* c = text; *c != '\0'; ++c)
        *c = lower(*c);
    text[0] = upper(text[0]);
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n')
        text[length - 1] = '\0';
    for (char* c = text; *c != '\0'; ++c)
        if (*c == ' ')
            c[1] = upper(c[1]);
}

char* door_from_counted_string(char* dst, const uint8_t* src, uint8_t max_length)
{
    const uint8_t length = src[0];
    if (length > max_length) {
        dst[0] = '\0';
        return dst;
    }
    std::memcpy(dst, src + 1, length);
    dst[length] = '\0';
    return dst;
}

uint8_t* door_to_counted_string(uint8_t* dst, uint8_t max_length, const char* src)
{
    auto length = static_cast<uint8_t>(std::strlen(src));
    if (length >= max_length)
        length = max_length;
    dst[0] = length;
    std::memcpy(dst + 1, src, length);
    return dst;
}

const char* door_join_path(const char* directory, const char* file_name)
{
    const size_t length = std::strlen(directory);
    const char separator = dos_path_separator();
    // A directory the sysop ended with either separator has one already.
    if (length == 0)
        info_copy(kit.joined_path, sizeof kit.joined_path, file_name);
    else if (directory[length - 1] == separator || directory[length - 1] == '/' ||
             directory[length - 1] == '\\')
        std::snprintf(kit.joined_path, sizeof kit.joined_path, "%s%s", directory, file_name);
    else
        std::snprintf(
            kit.joined_path, sizeof kit.joined_path, "%s%c%s", directory, separator, file_name);
    return kit.joined_path;
}

void info_report_unwritten(const char* file_name)
{
    char message[joined_path_size + 48];
    std::snprintf(message, sizeof message, "DoorKit: %s could not be written back.\n", file_name);
    console_sysop_text(message);
    std::snprintf(doorkit::kit.write_back_failure,
                  sizeof doorkit::kit.write_back_failure,
                  "%s not written back: %s",
                  file_name,
                  dos_failure_text());
}

void door_critical_error(const char* message)
{
    console_sysop_text(message);
    console_sysop_text("\n");
    doorkit::log_critical_cause(message);
    dos_exit(0);
}

int info_open(const char* file_name)
{
    kit.info_first_line_next = 1;
    const int handle =
        dos_open(door_join_path(door_session.info_path, file_name), dos_open_mode::read_text);
    if (handle != dos_no_handle)
        keep_name_on_disk(file_name);
    return handle;
}

void info_read_line(int handle, char* buffer, size_t read_size)
{
    const size_t n = read_line(handle, buffer, read_size);
    kit.info_line_length = n;
    if (n == 0)
        door_critical_error(text_info_invalid);
    if (buffer[n - 1] != '\n' && n == read_size - 1)
        skip_rest_of_line(handle);
}

bool info_leading_integer(const char* text, int64_t& value)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    // Any field keeps only the low bits; a longer number stops at the limit, never overflows.
    constexpr int64_t limit = int64_t{1} << 40;
    int64_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        number = number < limit ? number * 10 + (*text - '0') : limit;
    if (number > limit)
        number = limit;
    value = negative ? -number : number;
    return true;
}

void info_copy(char* dst, size_t size, const char* src)
{
    const size_t length = std::strlen(src);
    const size_t n = length < size ? length : size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

} // namespace doorkit
