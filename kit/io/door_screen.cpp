// Screen calls (cursor, boxes, repeats, coded text, screen files) in the codes the caller's
// terminal understands: ANSI, AVATAR or plain text.
#include "doorkit/door.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/io/door_charset.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/session/kit_state.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_codes.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr int screen_file_name_size = 80; // a screen's file name with its extension
constexpr int cursor_code_size = 64;      // room for the codes of one cursor call

enum class terminal_kind : uint8_t { plain, ansi, avatar };

constexpr char ctrl_v = 0x16, ctrl_y = 0x19, ctrl_z = 0x1A;
constexpr int avatar_most = 255; // an AVATAR repeat count and a cursor place are one byte

// An AVATAR terminal is told so by the BBS on purpose, and takes its own codes first.
terminal_kind caller_terminal()
{
    if (door_session.avatar)
        return terminal_kind::avatar;
    return door_session.ansi ? terminal_kind::ansi : terminal_kind::plain;
}

void start_if_needed()
{
    if (!kit.door_started)
        door_start();
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The local cursor as the caller's terminal keeps its own: inside the screen, never past it.
void move_local(int row, int column)
{
    const console_text_info info = console_read_text_info();
    console_move_cursor(clamp(column, 1, info.right - info.left + 1),
                        clamp(row, 1, info.bottom - info.top + 1));
}

void send_codes(const char* codes, size_t count) { door_send(codes, count, false); }

// The pipe code at `text` (a bar and two digits before `end`), or -1 for text as it is.
int pipe_code(const char* text, const char* end)
{
    if (end - text < 3 || text[0] != '|' || text[1] < '0' || text[1] > '9' || text[2] < '0' ||
        text[2] > '9')
        return -1;
    const int code = (text[1] - '0') * 10 + (text[2] - '0');
    return code <= 23 ? code : -1;
}

// The first of the screen's files that is there, for what the caller's terminal takes.
int open_screen_file(const char* name, terminal_kind kind, bool& ansi_file)
{
    static constexpr const char* plain_order[] = {".asc", nullptr};
    static constexpr const char* ansi_order[] = {".ans", ".asc", nullptr};
    static constexpr const char* avatar_order[] = {".avt", ".ans", ".asc", nullptr};
    const char* const* order = kind == terminal_kind::avatar ? avatar_order
                               : kind == terminal_kind::ansi ? ansi_order
                                                             : plain_order;
    char file_name[screen_file_name_size];
    const size_t length = std::strlen(name);
    // Room for the extension and the NUL; a longer name is no name of a file here.
    if (length + 5 > sizeof file_name)
        return dos_no_handle;
    for (; *order != nullptr; ++order) {
        std::snprintf(file_name, sizeof file_name, "%s%s", name, *order);
        const int handle = dos_open(file_name, dos_open_mode::read_binary);
        if (handle != dos_no_handle) {
            ansi_file = std::strcmp(*order, ".ans") == 0;
            return handle;
        }
    }
    return dos_no_handle;
}

// A key waits in the ring; the 0 bytes of local function keys are no keys and are dropped.
bool key_waiting()
{
    while (kit.input_read != kit.input_write && kit.input_ring[kit.input_read] == 0)
        door_pop_key();
    return kit.input_read != kit.input_write;
}

} // namespace

} // namespace doorkit

namespace doorkit {

constexpr int bbs_screen_rows = 25, bbs_screen_columns = 80;

int caller_columns()
{
    return door_session.screen_width > 0 ? door_session.screen_width : bbs_screen_columns;
}

int caller_rows()
{
    return door_session.screen_length > bbs_screen_rows ? door_session.screen_length
                                                        : bbs_screen_rows;
}

} // namespace doorkit

void door_set_cursor(int row, int column)
{
    start_if_needed();
    const terminal_kind kind = caller_terminal();
    if (kind == terminal_kind::plain)
        return;
    row = clamp(row, 1, std::min(caller_rows(), avatar_most));
    column = clamp(column, 1, std::min(caller_columns(), avatar_most));
    if (kind == terminal_kind::avatar) {
        const char codes[] = {ctrl_v, 0x08, static_cast<char>(row), static_cast<char>(column)};
        send_codes(codes, sizeof codes);
    } else {
        char codes[cursor_code_size];
        const int n = std::snprintf(codes, sizeof codes, "\x1b[%d;%dH", row, column);
        send_codes(codes, static_cast<size_t>(n));
    }
    move_local(row, column);
}

namespace doorkit {

namespace {

// A box's characters: corners top left, top right, bottom left, bottom right, then the
// horizontal and the vertical line.
struct box_characters {
    char top_left, top_right, bottom_left, bottom_right, across, down;
};
constexpr box_characters ascii_box = {'+', '+', '+', '+', '-', '|'};
// Code page 437: DA BF C0 D9 C4 B3 single, C9 BB C8 BC CD BA double.
constexpr box_characters cp437_boxes[] = {
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},
};

// One row of a box in `row`: `left` and `right` at its ends, `fill` between; its length.
size_t box_row(char (&row)[box_row_size], char left, char fill, char right, int width)
{
    const auto inside = static_cast<size_t>(width - 2);
    row[0] = left;
    std::memset(row + 1, fill, inside);
    row[inside + 1] = right;
    return inside + 2;
}

} // namespace

} // namespace doorkit

void door_draw_box(
    int top, int left, int bottom, int right, uint8_t attribute, door_box_style style)
{
    start_if_needed();
    const terminal_kind kind = caller_terminal();
    const int rows = std::min(caller_rows(), avatar_most);
    const int columns = std::min(caller_columns(), avatar_most);
    top = clamp(top, 1, rows);
    bottom = clamp(bottom, 1, rows);
    left = clamp(left, 1, columns);
    right = clamp(right, 1, columns);
    if (bottom <= top || right <= left)
        return;
    const bool plain = kind == terminal_kind::plain;
    const box_characters& c =
        plain ? ascii_box : cp437_boxes[style == door_box_style::double_line ? 1 : 0];
    const int width = right - left + 1;
    door_set_colour(attribute);
    char bytes[box_row_size];
    for (int row = top; row <= bottom; ++row) {
        if (plain)
            door_repeat(' ', left - 1);
        else
            door_set_cursor(row, left);
        const size_t length = row == top ? box_row(bytes, c.top_left, c.across, c.top_right, width)
                              : row == bottom
                                  ? box_row(bytes, c.bottom_left, c.across, c.bottom_right, width)
                                  : box_row(bytes, c.down, ' ', c.down, width);
        door_send(bytes, length, true);
        if (plain)
            door_send_string("\n\r");
    }
    if (!plain)
        door_set_cursor(top + 1, left + 1);
}

void door_clear_eol()
{
    start_if_needed();
    const terminal_kind kind = caller_terminal();
    if (kind == terminal_kind::plain)
        return;
    if (kind == terminal_kind::avatar)
        send_codes("\x16\x07", 2);
    else
        send_codes("\x1b[K", 3);
    console_clear_eol();
}

void door_cursor_move(door_direction direction, int count)
{
    start_if_needed();
    const terminal_kind kind = caller_terminal();
    if (kind == terminal_kind::plain || count <= 0 || direction > door_right)
        return;
    if (kind == terminal_kind::avatar) {
        // AVATAR moves one place per code: 03h up, 04h down, 05h left, 06h right.
        constexpr char avatar_codes[] = {0x03, 0x04, 0x05, 0x06};
        constexpr int per_send = cursor_code_size / 2;
        char codes[cursor_code_size];
        for (int left = count; left > 0;) {
            const int n = left < per_send ? left : per_send;
            for (int i = 0; i < n; ++i) {
                codes[2 * i] = ctrl_v;
                codes[2 * i + 1] = avatar_codes[direction];
            }
            send_codes(codes, static_cast<size_t>(2 * n));
            left -= n;
        }
    } else {
        constexpr char finals[] = {'A', 'B', 'D', 'C'};
        char codes[cursor_code_size];
        const int n = std::snprintf(codes, sizeof codes, "\x1b[%d%c", count, finals[direction]);
        send_codes(codes, static_cast<size_t>(n));
    }
    const console_text_info info = console_read_text_info();
    const int rows[] = {-count, count, 0, 0};
    const int columns[] = {0, 0, -count, count};
    // The sum can pass the int range only for counts no screen has: clamp before adding.
    const int row = info.row + clamp(rows[direction], -screen_rows, screen_rows);
    const int column = info.column + clamp(columns[direction], -screen_columns, screen_columns);
    move_local(row, column);
}

void door_repeat(char character, int count)
{
    start_if_needed();
    if (count <= 0)
        return;
    if (caller_terminal() == terminal_kind::avatar) {
        for (int left = count; left > 0;) {
            const int n = left < avatar_most ? left : avatar_most;
            const char codes[] = {ctrl_y, character, static_cast<char>(n)};
            send_codes(codes, sizeof codes);
            for (int i = 0; i < n; ++i)
                console_put_char(static_cast<uint8_t>(character));
            left -= n;
        }
        return;
    }
    char run[cursor_code_size];
    std::memset(run, character, sizeof run);
    for (int left = count; left > 0;) {
        const int n = left < cursor_code_size ? left : cursor_code_size;
        door_send(run, static_cast<size_t>(n), true);
        left -= n;
    }
}

bool door_send_file(const char* name, bool key_stops)
{
    start_if_needed();
    const terminal_kind kind = caller_terminal();
    bool ansi_file = false;
    const int handle = open_screen_file(name, kind, ansi_file);
    if (handle == dos_no_handle)
        return false;

    // The local screen takes the codes the caller's terminal takes.
    screen_codes codes;
    screen_codes_begin(
        codes, kind != terminal_kind::plain || ansi_file, kind == terminal_kind::avatar);
    screen_model& local = console_screen();
    char chunk[screen_file_chunk];
    bool ended = false;
    while (!ended && !(key_stops && key_waiting())) {
        const size_t got = dos_read(handle, chunk, sizeof chunk);
        if (got == 0)
            break;
        size_t n = got;
        // What follows a Ctrl-Z (a SAUCE record, say) is the file's, not the screen's.
        if (const void* end = std::memchr(chunk, ctrl_z, got)) {
            n = static_cast<size_t>(static_cast<const char*>(end) - chunk);
            ended = true;
        }
        if (!caller_takes_utf8()) {
            door_send(chunk, n, false);
            for (size_t i = 0; i < n; ++i)
                screen_codes_put(local, codes, static_cast<uint8_t>(chunk[i]));
            continue;
        }
        // What the local screen shows as a character goes as its glyph, the graphics of the
        // control range too; codes and controls go as they are.
        char utf8[sizeof chunk * 3]; // a chunk as a UTF-8 caller is sent it
        char* end = utf8;
        for (size_t i = 0; i < n; ++i) {
            const auto byte = static_cast<uint8_t>(chunk[i]);
            if (screen_codes_put(local, codes, byte) || byte >= 0x80)
                end = put_utf8(end, byte);
            else
                *end++ = static_cast<char>(byte);
        }
        door_send_as_is(utf8, static_cast<size_t>(end - utf8), false);
    }
    dos_close(handle);
    // The file's codes changed the caller's colour behind the kit's back: the next colour is
    // sent in full.
    if (kind != terminal_kind::plain)
        kit.current_colour = no_colour;
    return true;
}

void door_print_coded(const char* text) { door_print_coded(std::string_view(text)); }

void door_print_coded(std::string_view coded)
{
    start_if_needed();
    const char* text = coded.data();
    const char* const end = text + coded.size();
    while (text < end) {
        const char* run = text;
        while (text < end && pipe_code(text, end) < 0)
            ++text;
        if (text > run)
            door_send(run, static_cast<size_t>(text - run), true);
        if (text == end)
            break;
        const int code = pipe_code(text, end);
        const int base = kit.current_colour == no_colour ? 0x07 : kit.current_colour;
        const int attribute = code < 16 ? (base & 0xF0) | code : (base & 0x8F) | (code - 16) << 4;
        door_set_colour(static_cast<uint8_t>(attribute));
        text += 3;
    }
}
