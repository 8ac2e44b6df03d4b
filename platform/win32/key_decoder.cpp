// The Win32 console's key events as BIOS key words (see key_decoder.h).
#include "platform/win32/key_decoder.h"

#include "doorkit/door.h"
#include "platform/cp437.h"
#include "platform/key_words.h"

namespace doorkit {

namespace {

struct virtual_key {
    WORD code;
    uint16_t key;
};

// The keys that have no character, whatever Shift, Ctrl or Alt are held with them.
constexpr virtual_key no_character[] = {
    {VK_UP, door_key::up},           {VK_DOWN, door_key::down},
    {VK_LEFT, door_key::left},       {VK_RIGHT, door_key::right},
    {VK_HOME, door_key::home},       {VK_END, door_key::end},
    {VK_PRIOR, door_key::page_up},   {VK_NEXT, door_key::page_down},
    {VK_INSERT, door_key::insert},   {VK_DELETE, door_key::del},
    {VK_F1, door_key::f1},           {VK_F2, door_key::f2},
    {VK_F3, door_key::f3},           {VK_F4, door_key::f4},
    {VK_F5, door_key::f5},           {VK_F6, door_key::f6},
    {VK_F7, door_key::f7},           {VK_F8, door_key::f8},
    {VK_F9, door_key::f9},           {VK_F10, door_key::f10},
    {VK_F11, door_key::f11},         {VK_F12, door_key::f12},
};

// The ASCII byte of the key under Alt, as typed without it; 0 for a key Alt does nothing with.
uint8_t byte_under_alt(WORD code)
{
    if (code >= 'A' && code <= 'Z')
        return static_cast<uint8_t>(code - 'A' + 'a');
    if (code >= '0' && code <= '9')
        return static_cast<uint8_t>(code);
    switch (code) {
    case VK_OEM_MINUS:
        return '-';
    case VK_OEM_PLUS:
        return '=';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return 0x08;
    default:
        return 0;
    }
}

} // namespace

uint16_t key_of_event(const KEY_EVENT_RECORD& event)
{
    if (!event.bKeyDown)
        return 0;
    for (const virtual_key& entry : no_character)
        if (entry.code == event.wVirtualKeyCode)
            return entry.key;
    const DWORD state = event.dwControlKeyState;
    const auto character = static_cast<char32_t>(event.uChar.UnicodeChar);
    if (event.wVirtualKeyCode == VK_TAB && (state & SHIFT_PRESSED) != 0)
        return door_key::shift_tab;
    // AltGr is Right Alt with Ctrl, and types characters on most keyboards outside the US.
    const bool alt_gr = (state & RIGHT_ALT_PRESSED) != 0 &&
                        (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0 && character != 0;
    if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 && !alt_gr) {
        const uint8_t byte = byte_under_alt(event.wVirtualKeyCode);
        return byte == 0 ? 0 : key_with_alt(byte);
    }
    if (character == 0)
        return 0;
    if (character < 0x80)
        return key_of_ascii(static_cast<uint8_t>(character));
    const int byte = cp437_from_unicode(character);
    return byte < 0 ? 0 : door_key::word(0, static_cast<uint8_t>(byte));
}

} // namespace doorkit
