#include "doorkit/door.h"

#include <cstring>

#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/session/kit_state.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr uint8_t enter = 0x0D, escape = 0x1B, ctrl_y = 0x19;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

auto& field_bytes = kit.edit_bytes;

// Left by `count` columns: cursor codes where the terminal has them, else backspaces.
void move_left(int count)
{
    if (count <= 0)
        return;
    if (door_session.ansi || door_session.avatar) {
        door_cursor_move(door_left, count);
        return;
    }
    std::memset(field_bytes, '\b', sizeof field_bytes);
    for (int left = count; left > 0;) {
        const int n = left < edit_chunk ? left : edit_chunk;
        door_send(field_bytes, static_cast<size_t>(n), true);
        left -= n;
    }
}

// Writes the field's columns from `column` on: characters (or the mask) then blanks to
// `width` - 1, the last column being where a full field leaves the cursor.
void write_from(int column)
{
    int filled = 0;
    for (int c = column; c < kit.edit_width - 1 || (c < kit.edit_width && kit.edit_width == 1);
         ++c) {
        const int i = kit.edit_shown_from + c;
        field_bytes[filled++] =
            i < kit.edit_length ? (kit.edit_mask != 0 ? kit.edit_mask : kit.edit_text[i]) : ' ';
        if (filled == edit_chunk) {
            door_send(field_bytes, static_cast<size_t>(filled), true);
            filled = 0;
        }
    }
    if (filled > 0)
        door_send(field_bytes, static_cast<size_t>(filled), true);
}

// Shows the field as it now is and leaves the cursor behind its last character.
void redraw()
{
    // The end of the text is always in view, with a free column for the cursor.
    const int room = kit.edit_width > 1 ? kit.edit_width - 1 : 1;
    kit.edit_shown_from = kit.edit_length > room ? kit.edit_length - room : 0;
    move_left(kit.edit_cursor);
    write_from(0);
    const int written = kit.edit_width > 1 ? kit.edit_width - 1 : 1;
    const int end = kit.edit_length - kit.edit_shown_from;
    move_left(written - end);
    kit.edit_cursor = end;
}

bool allowed_key(uint8_t key, const char* allowed)
{
    if (allowed == nullptr)
        return key >= 0x20 && key != 0x7F;
    return key != 0 && std::strchr(allowed, key) != nullptr;
}

void shown_char(char c)
{
    const char echo[] = {kit.edit_mask != 0 ? kit.edit_mask : c, '\0'};
    door_send_string(echo);
}

} // namespace

} // namespace doorkit

char door_get_answer(const char* keys)
{
    if (keys == nullptr || keys[0] == '\0')
        return 0;
    for (;;) {
        const char key = lower(static_cast<char>(door_get_key(true)));
        for (const char* k = keys; *k != '\0'; ++k)
            if (lower(*k) == key)
                return *k;
    }
}

uint8_t door_edit_str(char* text, int max_length, int width, const char* allowed, char mask)
{
    if (!door_started)
        door_start();
    if (max_length > edit_field_most)
        max_length = edit_field_most;
    if (max_length < 0)
        max_length = 0;
    if (width < 1)
        width = 1;
    kit.edit_text = text;
    kit.edit_length = static_cast<int>(strnlen(text, static_cast<size_t>(max_length)));
    text[kit.edit_length] = '\0';
    kit.edit_width = width;
    kit.edit_cursor = 0;
    kit.edit_mask = mask;
    std::memcpy(kit.edit_default, text, static_cast<size_t>(kit.edit_length) + 1);
    redraw();

    for (;;) {
        const uint8_t key = door_backspace_key(door_get_key(true));
        if (key == enter)
            return enter;
        if (key == escape) {
            kit.edit_length = static_cast<int>(std::strlen(kit.edit_default));
            std::memcpy(text, kit.edit_default, static_cast<size_t>(kit.edit_length) + 1);
            redraw();
            return escape;
        }
        if (key == ctrl_y) {
            kit.edit_length = 0;
            text[0] = '\0';
            redraw();
            continue;
        }
        if (key == '\b') {
            if (kit.edit_length == 0)
                continue;
            text[--kit.edit_length] = '\0';
            if (kit.edit_shown_from > 0 || kit.edit_cursor == 0) {
                redraw();
            } else {
                move_left(1);
                const char blank[] = " ";
                door_send_string(blank);
                move_left(1);
                --kit.edit_cursor;
            }
            continue;
        }
        if (!allowed_key(key, allowed) || kit.edit_length >= max_length)
            continue;
        text[kit.edit_length++] = static_cast<char>(key);
        text[kit.edit_length] = '\0';
        const int room = kit.edit_width > 1 ? kit.edit_width - 1 : 1;
        if (kit.edit_length - kit.edit_shown_from > room) {
            redraw();
        } else {
            shown_char(static_cast<char>(key));
            ++kit.edit_cursor;
        }
    }
}
