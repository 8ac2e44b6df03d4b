// The menu: a lightbar for callers whose terminals move the cursor, a numbered list for the
// others.
#include <cstring>

#include "doorkit/door.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr uint8_t enter = 0x0D, escape = 0x1B, backspace = 0x08;
const char text_choice[] = " Your choice: ";

// Only ASCII letters are folded; taking the byte unsigned keeps characters from 80h up out of the
// comparison and unchanged.
char lower(uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// The choice whose hotkey `key` is, or -1.
int hotkey_choice(const door_menu_item* items, int count, uint16_t key)
{
    const char c = lower(door_key::character(key));
    // A cursor key carries no character, so it must not match a choice without a hotkey, which
    // also holds 0. When two choices share a hotkey, the first wins.
    if (c == '\0')
        return -1;
    for (int i = 0; i < count; ++i)
        if (items[i].hotkey != '\0' && lower(static_cast<uint8_t>(items[i].hotkey)) == c)
            return i;
    return -1;
}

// What a key that is no move and no hotkey ends the menu with; 0 for a key that ends nothing.
int ending(uint16_t key)
{
    // door_read_key returns 0 only when no key can come, so waiting on would loop for ever.
    if (key == 0)
        return door_menu_result::lost;
    if (door_key::character(key) == escape)
        return door_menu_result::cancelled;
    return 0;
}

// Draws the whole menu once, then redraws just the two lines a move changes. All cursor moves are
// relative to `row_`, so the menu can start on any screen row, but `row_` must follow every move
// of the cursor.
class lightbar {
public:
    lightbar(const door_menu_item* items, int count, uint8_t highlight)
        : items_(items), count_(count), highlight_(highlight)
    {
        // With no colour known yet, light grey stands in, so that unlit lines have a definite
        // colour to return to.
        normal_ = kit.current_colour == no_colour ? door_colour::light_grey : kit.current_colour;
        for (int i = 0; i < count; ++i) {
            const int length = static_cast<int>(std::strlen(items[i].text));
            width_ = length > width_ ? length : width_;
        }
    }

    int run(int at)
    {
        for (int i = 0; i < count_; ++i) {
            // The line feed goes between choices, not after the last, and has already moved the
            // cursor down; `row_` is set first so that line() doesn't move it again.
            if (i > 0) {
                door_send_string("\n\r");
                row_ = i;
            }
            line(i, i == at);
        }
        for (;;) {
            const uint16_t key = door_read_key();
            int to = at;
            if (key == door_key::up && at > 0)
                to = at - 1;
            else if (key == door_key::down && at < count_ - 1)
                to = at + 1;
            else if (key == door_key::home)
                to = 0;
            else if (key == door_key::end)
                to = count_ - 1;
            // A hotkey is looked up before Enter and Esc are tested, and overrides a move: the bar
            // goes to its choice and the menu ends there.
            const int chosen = hotkey_choice(items_, count_, key);
            if (chosen >= 0)
                to = chosen;
            if (to != at) {
                line(at, false);
                line(to, true);
                at = to;
            }
            if (chosen >= 0 || door_key::character(key) == enter)
                return leave(at);
            if (const int end = ending(key); end != 0)
                return leave(end);
        }
    }

private:
    // Draws choice `i` on its own line, the cursor coming from the line it is on.
    void line(int i, bool lit)
    {
        if (i < row_)
            door_cursor_move(door_up, row_ - i);
        else if (i > row_)
            door_cursor_move(door_down, i - row_);
        door_send_string("\r");
        row_ = i;
        door_set_colour(lit ? highlight_ : normal_);
        door_send_string(" ");
        door_send_string(items_[i].text);
        // Pads every bar to the same length: with `width_` 10, a text of 4 gets 7 blanks, 12
        // columns with the leading one.
        door_repeat(' ', width_ - static_cast<int>(std::strlen(items_[i].text)) + 1);
        door_set_colour(normal_);
    }

    // Puts the cursor on the line below the menu.
    int leave(int result)
    {
        if (row_ < count_ - 1)
            door_cursor_move(door_down, count_ - 1 - row_);
        door_send_string("\n\r");
        return result;
    }

    const door_menu_item* items_;
    int count_;
    uint8_t highlight_;
    uint8_t normal_;
    int width_ = 0;
    int row_ = 0; // the choice whose line the cursor is on
};

int digits_of(int count)
{
    int digits = 1;
    for (int n = count; n >= 10; n /= 10)
        ++digits;
    return digits;
}

int numbered_list(const door_menu_item* items, int count)
{
    // The text is cut at 240 characters to leave room for the number and the line end in
    // door_printf's buffer, which cuts at 254.
    for (int i = 0; i < count; ++i)
        door_printf(" %d. %.240s\n\r", i + 1, items[i].text);
    door_send_string(text_choice);
    const int digits = digits_of(count);
    int typed = 0;
    // 64 bits, since as many digits as the largest `int` has can still spell a number beyond it.
    int64_t number = 0;
    for (;;) {
        const uint16_t key = door_read_key();
        const uint8_t c = door_key::character(key);
        const int chosen = hotkey_choice(items, count, key);
        if (chosen >= 0) {
            door_printf("%c\n\r", static_cast<char>(c));
            return chosen;
        }
        if (const int end = ending(key); end != 0) {
            door_send_string("\n\r");
            return end;
        }
        // Digits past the length of `count` are ignored: a list of 12 takes two.
        if (c >= '0' && c <= '9' && typed < digits) {
            door_printf("%c", static_cast<char>(c));
            number = number * 10 + (c - '0');
            ++typed;
        } else if (c == backspace && typed > 0) {
            door_send_string("\b \b");
            number /= 10;
            --typed;
            continue;
        } else if (c != enter) {
            continue;
        }
        // One key answers a list of up to nine; Enter ends a longer number.
        if (c != enter && !(typed == digits && count < 10))
            continue;
        // Enter with nothing typed leaves `number` at 0, which is refused here like a number
        // beyond the list.
        if (number >= 1 && number <= count) {
            door_send_string("\n\r");
            return static_cast<int>(number - 1);
        }
        // A refused number is wiped digit by digit, leaving the prompt ready for another try.
        for (; typed > 0; --typed)
            door_send_string("\b \b");
        number = 0;
    }
}

} // namespace

} // namespace doorkit

int door_menu(const door_menu_item* items, int count, int first, uint8_t highlight)
{
    if (!kit.door_started)
        door_start();
    if (items == nullptr || count <= 0)
        return door_menu_result::cancelled;
    // The lightbar needs cursor movement, which takes ANSI or AVATAR; the numbered list uses
    // neither `first` nor `highlight`.
    if (!door_session.ansi && !door_session.avatar)
        return numbered_list(items, count);
    if (first < 0 || first >= count)
        first = 0;
    return lightbar(items, count, highlight).run(first);
}
