// BIOS key words, as the console hands keys to the kit: scan code high, character low.
#pragma once
#include <cstdint>

constexpr uint16_t key_word(uint8_t scan_code, uint8_t character)
{
    return static_cast<uint16_t>(scan_code << 8 | character);
}
constexpr uint8_t key_character(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

// The PC scan code of each ASCII byte on a US keyboard.
// Control bytes carry the scan code of their letter (Ctrl-A is 1E01h).
inline constexpr uint8_t key_scan_codes[128] = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

// The key word of an ASCII byte typed on a US keyboard: key_of('a') is 1E61h.
constexpr uint16_t key_of(char character)
{
    const auto byte = static_cast<uint8_t>(static_cast<uint8_t>(character) & 0x7F);
    return key_word(key_scan_codes[byte], byte);
}

// A key typed with Alt gives its scan code and no character; not so the top row's digits,
// minus and equals (key_alt_1 to key_alt_equals).
constexpr uint16_t key_alt_of(char character)
{
    return key_word(key_scan_codes[static_cast<uint8_t>(character) & 0x7F], 0);
}

constexpr uint16_t key_escape = 0x011B, key_enter = 0x1C0D, key_backspace = 0x0E08;
constexpr uint16_t key_tab = 0x0F09, key_shift_tab = 0x0F00, key_space = 0x3920;
constexpr uint16_t key_alt_enter = 0x1C00, key_alt_backspace = 0x0E00;

constexpr uint16_t key_alt_a = key_alt_of('a'), key_alt_b = key_alt_of('b');
constexpr uint16_t key_alt_c = key_alt_of('c'), key_alt_d = key_alt_of('d');
constexpr uint16_t key_alt_e = key_alt_of('e'), key_alt_f = key_alt_of('f');
constexpr uint16_t key_alt_g = key_alt_of('g'), key_alt_h = key_alt_of('h');
constexpr uint16_t key_alt_i = key_alt_of('i'), key_alt_j = key_alt_of('j');
constexpr uint16_t key_alt_k = key_alt_of('k'), key_alt_l = key_alt_of('l');
constexpr uint16_t key_alt_m = key_alt_of('m'), key_alt_n = key_alt_of('n');
constexpr uint16_t key_alt_o = key_alt_of('o'), key_alt_p = key_alt_of('p');
constexpr uint16_t key_alt_q = key_alt_of('q'), key_alt_r = key_alt_of('r');
constexpr uint16_t key_alt_s = key_alt_of('s'), key_alt_t = key_alt_of('t');
constexpr uint16_t key_alt_u = key_alt_of('u'), key_alt_v = key_alt_of('v');
constexpr uint16_t key_alt_w = key_alt_of('w'), key_alt_x = key_alt_of('x');
constexpr uint16_t key_alt_y = key_alt_of('y'), key_alt_z = key_alt_of('z');

// The top row has scan codes of its own under Alt, from 78h for Alt-1 on.
constexpr uint16_t key_alt_1 = 0x7800, key_alt_2 = 0x7900, key_alt_3 = 0x7A00, key_alt_4 = 0x7B00;
constexpr uint16_t key_alt_5 = 0x7C00, key_alt_6 = 0x7D00, key_alt_7 = 0x7E00, key_alt_8 = 0x7F00;
constexpr uint16_t key_alt_9 = 0x8000, key_alt_0 = 0x8100, key_alt_minus = 0x8200;
constexpr uint16_t key_alt_equals = 0x8300;

constexpr uint16_t key_f1 = 0x3B00, key_f2 = 0x3C00, key_f3 = 0x3D00, key_f4 = 0x3E00;
constexpr uint16_t key_f5 = 0x3F00, key_f6 = 0x4000, key_f7 = 0x4100, key_f8 = 0x4200;
constexpr uint16_t key_f9 = 0x4300, key_f10 = 0x4400, key_f11 = 0x8500, key_f12 = 0x8600;

constexpr uint16_t key_up = 0x4800, key_down = 0x5000, key_left = 0x4B00, key_right = 0x4D00;
constexpr uint16_t key_home = 0x4700, key_end = 0x4F00, key_page_up = 0x4900;
constexpr uint16_t key_page_down = 0x5100, key_insert = 0x5200, key_delete = 0x5300;
