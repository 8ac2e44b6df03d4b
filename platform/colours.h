// PC text attributes: bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7 blink.
#pragma once
#include <cstdint>

constexpr uint8_t colour_black = 0, colour_blue = 1, colour_green = 2, colour_cyan = 3;
constexpr uint8_t colour_red = 4, colour_magenta = 5, colour_brown = 6, colour_light_grey = 7;
constexpr uint8_t colour_dark_grey = 8, colour_light_blue = 9, colour_light_green = 10;
constexpr uint8_t colour_light_cyan = 11, colour_light_red = 12, colour_light_magenta = 13;
constexpr uint8_t colour_yellow = 14, colour_white = 15;

constexpr uint8_t colour_foreground_bits = 0x07;
constexpr uint8_t colour_bright = 0x08;
constexpr uint8_t colour_background_bits = 0x70;
constexpr uint8_t colour_blink = 0x80;

// A background is one of the eight dark colours: a bright one loses its bright bit, which
// in that place would be the blink bit.
constexpr uint8_t colour_on(uint8_t foreground, uint8_t background)
{
    return static_cast<uint8_t>((background & 0x07) << 4 | (foreground & 0x0F));
}
constexpr uint8_t colour_blinking(uint8_t attribute)
{
    return static_cast<uint8_t>(attribute | colour_blink);
}
constexpr uint8_t colour_background_of(uint8_t attribute)
{
    return static_cast<uint8_t>((attribute & colour_background_bits) >> 4);
}
