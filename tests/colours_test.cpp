// The colour helpers' attribute bytes.
#include <gtest/gtest.h>

#include "doorkit/door.h"

// Checks the helpers that pack a foreground, a background and blink into one attribute byte, each
// against a value worked out by hand.
TEST(colours, helpers_make_the_attribute_bytes)
{
    const struct {
        const char* name;
        // The background sits in bits 4 to 6 and blink in bit 7. Yellow, 0Eh, as a background
        // therefore loses its bright bit and gives 60h, and background_of(0xF0) drops the blink to
        // give 7.
        uint8_t made, expected;
    } cases[] = {
        {"black on light grey", door_colour::on(door_colour::black, door_colour::light_grey), 0x70},
        {"and blinking",
         door_colour::blinking(door_colour::on(door_colour::black, door_colour::light_grey)),
         0xF0},
        {"a bright foreground keeps its bright bit",
         door_colour::on(door_colour::yellow, door_colour::blue),
         0x1E},
        {"a bright background does not turn into blink",
         door_colour::on(door_colour::white, door_colour::yellow),
         0x6F},
        {"a blinking foreground alone", door_colour::blinking(door_colour::light_red), 0x8C},
        {"the background of a blinking attribute",
         door_colour::background_of(0xF0),
         door_colour::light_grey},
        {"the background of a plain one",
         door_colour::background_of(door_colour::white),
         door_colour::black},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made, c.expected) << c.name;
}
