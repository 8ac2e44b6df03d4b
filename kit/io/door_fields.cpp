// Editable input fields: a line the caller types in place, redrawn a chunk at a time.
#include "doorkit/door.h"

#include <cstring>

#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"
#include "kit/session/kit_state.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr int edit_chunk = 64; // bytes of a field redrawn per send

constexpr uint8_t enter = 0x0D, escape = 0x1B, ctrl_y = 0x19;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Left by `count` columns: cursor codes where the terminal has them, else backspaces.
void move_left(int count)
{
    if (count <= 0)
        return;
    if (door_session.ansi || door_session.avatar) {
        door_cursor_move(door_left, count);
        return;
    }
    char backspaces[edit_chunk];
    std::memset(backspaces, '\b', sizeof backspaces);
    for (int left = count; left > 0;) {
        const int n = left < edit_chunk ? left : edit_chunk;
        door_send(backspaces, static_cast<size_t>(n), true);
        left -= n;
    }
}

// Characters the field shows at once: one column stays free for the cursor behind a full one.
int room() { return kit.edit_width > 1 ? kit.edit_width - 1 : 1; }

// The first character in view once the cursor has moved: the cursor stays in view, and no
// column is left empty that text before it could fill.
int first_shown()
{
    int from = kit.edit_shown_from;
    if (kit.edit_at < from)
        from = kit.edit_at;
    if (kit.edit_at - from > room())
        from = kit.edit_at - room();
    const int fill = kit.edit_length > room() ? kit.edit_length - room() : 0;
    return from > fill ? fill : from;
}

char shown_at(int i)
{
    if (i >= kit.edit_length)
        return ' ';
    return kit.edit_mask != 0 ? kit.edit_mask : kit.edit_text[i];
}

// Writes the field's columns from `column` up to `end`, and leaves the caller's cursor there.
void write_columns(int column, int end)
{
    char shown[edit_chunk];
    int filled = 0;
    for (int c = column; c < end; ++c) {
        shown[filled++] = shown_at(kit.edit_shown_from + c);
        if (filled == edit_chunk) {
            door_send(shown, static_cast<size_t>(filled), true);
            filled = 0;
        }
    }
    if (filled > 0)
        door_send(shown, static_cast<size_t>(filled), true);
    if (end > column)
        kit.edit_cursor = end;
}

// Puts the caller's cursor in `column` of the field: back with the terminal's codes, on by
// writing what the columns show.
void cursor_to(int column)
{
    if (column < kit.edit_cursor)
        move_left(kit.edit_cursor - column);
    else
        write_columns(kit.edit_cursor, column);
    kit.edit_cursor = column;
}

// Shows the whole field as it now is, with the cursor at the insertion point.
void redraw()
{
    kit.edit_shown_from = first_shown();
    cursor_to(0);
    write_columns(0, room());
    cursor_to(kit.edit_at - kit.edit_shown_from);
}

// Shows the field after the text changed from character `changed` on, when it was
// `old_length` long: only the columns from the change to the end of the longer text are
// written again, unless the field scrolls.
void show_change(int changed, int old_length)
{
    if (first_shown() != kit.edit_shown_from) {
        redraw();
        return;
    }
    const int longer = old_length > kit.edit_length ? old_length : kit.edit_length;
    const int end = longer - kit.edit_shown_from < room() ? longer - kit.edit_shown_from : room();
    cursor_to(changed - kit.edit_shown_from);
    write_columns(changed - kit.edit_shown_from, end);
    cursor_to(kit.edit_at - kit.edit_shown_from);
}

// Moves the insertion point to `at`.
void move_to(int at)
{
    kit.edit_at = at;
    if (first_shown() != kit.edit_shown_from)
        redraw();
    else
        cursor_to(at - kit.edit_shown_from);
}

bool allowed_key(uint8_t key, const char* allowed)
{
    if (allowed == nullptr)
        return key >= 0x20 && key != 0x7F;
    return key != 0 && std::strchr(allowed, key) != nullptr;
}

} // namespace

} // namespace doorkit

char door_get_answer(const char* keys)
{
    if (keys == nullptr || keys[0] == '\0')
        return 0;
    for (;;) {
        const uint16_t word = door_read_key();
        if (word == 0)
            return 0;
        const char key = lower(static_cast<char>(door_key::character(word)));
        for (const char* k = keys; key != '\0' && *k != '\0'; ++k)
            if (lower(*k) == key)
                return *k;
    }
}

door_edit_result::value
door_edit_str(char* text, int max_length, int width, const char* allowed, char mask)
{
    if (!kit.door_started)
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
    kit.edit_shown_from = 0;
    kit.edit_at = kit.edit_length;
    kit.edit_mask = mask;
    std::memcpy(kit.edit_default, text, static_cast<size_t>(kit.edit_length) + 1);
    redraw();

    for (;;) {
        const uint16_t word = door_read_key();
        const uint8_t key = door_backspace_key(door_key::character(word));
        const int old_length = kit.edit_length;
        if (key == enter)
            return door_edit_result::done;
        if (key == escape || word == 0) {
            kit.edit_length = static_cast<int>(std::strlen(kit.edit_default));
            std::memcpy(text, kit.edit_default, static_cast<size_t>(kit.edit_length) + 1);
            kit.edit_at = kit.edit_length;
            redraw();
            return door_edit_result::cancelled;
        }
        if (key == ctrl_y) {
            kit.edit_length = 0;
            kit.edit_at = 0;
            text[0] = '\0';
            redraw();
        } else if (key == '\b' || word == door_key::del) {
            // Backspace takes the character before the cursor, Delete the one under it.
            const int gone = key == '\b' ? kit.edit_at - 1 : kit.edit_at;
            if (gone < 0 || gone >= kit.edit_length)
                continue;
            std::memmove(text + gone, text + gone + 1, static_cast<size_t>(kit.edit_length - gone));
            --kit.edit_length;
            kit.edit_at = gone;
            show_change(gone, old_length);
        } else if (word == door_key::left || word == door_key::right) {
            const int at = kit.edit_at + (word == door_key::left ? -1 : 1);
            if (at >= 0 && at <= kit.edit_length)
                move_to(at);
        } else if (word == door_key::home || word == door_key::end) {
            move_to(word == door_key::home ? 0 : kit.edit_length);
        } else if (allowed_key(key, allowed) && kit.edit_length < max_length) {
            const int at = kit.edit_at;
            std::memmove(text + at + 1, text + at, static_cast<size_t>(kit.edit_length - at) + 1);
            text[at] = static_cast<char>(key);
            ++kit.edit_length;
            kit.edit_at = at + 1;
            show_change(at, old_length);
        }
    }
}
