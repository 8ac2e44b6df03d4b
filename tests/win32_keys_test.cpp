// The Win32 console's key events as BIOS key words: the same words the POSIX terminal's
// bytes give for the same keys, so every hotkey works from either keyboard.
#include <gtest/gtest.h>

#include <windows.h>

#include "doorkit/door.h"
#include "platform/win32/key_decoder.h"

using namespace doorkit;

namespace {

// Builds console key records by hand and checks the key word that key_of_event returns for each.
// The helper fills a record from a virtual key, a character and modifier flags. A table pairs such
// records with the expected words, and one loop compares them. No real console is read, so the
// result rests on the record alone.
KEY_EVENT_RECORD event(WORD virtual_key, wchar_t character, DWORD state = 0, BOOL down = TRUE)
{
    // Zeroing leaves wVirtualScanCode at 0, so a scan code in an expected word, as for Alt-1,
    // cannot have come from the record.
    KEY_EVENT_RECORD e{};
    e.bKeyDown = down;
    e.wRepeatCount = 1;
    e.wVirtualKeyCode = virtual_key;
    e.uChar.UnicodeChar = character;
    e.dwControlKeyState = state;
    return e;
}

} // namespace

TEST(win32_keys, events_give_the_bios_words_of_the_posix_terminal)
{
    // The member named event hides the helper only inside this struct; the rows below still call
    // the function.
    struct key_case {
        const char* name;
        KEY_EVENT_RECORD event;
        uint16_t key;
    };
    // An expected 0 means the event gives no key: a release, a lone Shift, or a character or Alt
    // pairing without a word. AltGr arrives as Right Alt plus Left Ctrl, so that pair must yield
    // '@', while Right Alt alone with H stays a hotkey.
    const key_case cases[] = {
        {"a letter", event('A', L'a'), door_key::of('a')},
        {"a capital", event('A', L'A', SHIFT_PRESSED), door_key::of('A')},
        {"Ctrl-A", event('A', 1, LEFT_CTRL_PRESSED), door_key::of('\x01')},
        {"Enter", event(VK_RETURN, L'\r'), door_key::enter},
        {"Esc", event(VK_ESCAPE, 0x1B), door_key::escape},
        {"Esc as wine's console gives it, with no character", event(VK_ESCAPE, 0),
         door_key::escape},
        {"Backspace", event(VK_BACK, 0x08), door_key::backspace},
        {"Ctrl-Backspace sends DEL", event(VK_BACK, 0x7F, LEFT_CTRL_PRESSED), door_key::backspace},
        {"Tab", event(VK_TAB, L'\t'), door_key::tab},
        {"Shift-Tab", event(VK_TAB, L'\t', SHIFT_PRESSED), door_key::shift_tab},
        {"Alt-C, the chat hotkey", event('C', L'c', LEFT_ALT_PRESSED), door_key::alt_c},
        {"Alt-H with Right Alt", event('H', 0, RIGHT_ALT_PRESSED), door_key::alt_h},
        {"Alt-1 has a scan code of its own", event('1', L'1', LEFT_ALT_PRESSED), door_key::alt_1},
        {"Alt-0", event('0', 0, LEFT_ALT_PRESSED), door_key::alt_0},
        {"Alt-minus", event(VK_OEM_MINUS, L'-', LEFT_ALT_PRESSED), door_key::alt_minus},
        {"Alt-Enter", event(VK_RETURN, L'\r', LEFT_ALT_PRESSED), door_key::alt_enter},
        {"Alt with a key the PC has no Alt word for", event(VK_OEM_2, L'/', LEFT_ALT_PRESSED), 0},
        {"AltGr types its character", event('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
         door_key::of('@')},
        {"F1", event(VK_F1, 0), door_key::f1},
        {"F9 with Shift is still F9", event(VK_F9, 0, SHIFT_PRESSED), door_key::f9},
        {"F10", event(VK_F10, 0), door_key::f10},
        {"Up", event(VK_UP, 0, ENHANCED_KEY), door_key::up},
        {"Down", event(VK_DOWN, 0, ENHANCED_KEY), door_key::down},
        {"Page Down", event(VK_NEXT, 0), door_key::page_down},
        {"Delete", event(VK_DELETE, 0), door_key::del},
        {"a letter of code page 437", event(0, L'\u00E9'), door_key::word(0, 0x82)},
        {"a box-drawing glyph", event(0, L'\u2554'), door_key::word(0, 0xC9)},
        {"a character code page 437 has not", event(0, L'\u4E00'), 0},
        {"a key let go", event('A', L'a', 0, FALSE), 0},
        {"Shift alone", event(VK_SHIFT, 0, SHIFT_PRESSED), 0},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed name tells which
    // row failed.
    for (const key_case& c : cases)
        EXPECT_EQ(key_of_event(c.event), c.key) << c.name;
}
