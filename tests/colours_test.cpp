#include <gtest/gtest.h>

#include "platform/colours.h"

TEST(colours, helpers_make_the_attribute_bytes)
{
    const struct {
        const char* name;
        uint8_t made, expected;
    } cases[] = {
        {"black on light grey", colour_on(colour_black, colour_light_grey), 0x70},
        {"and blinking", colour_blinking(colour_on(colour_black, colour_light_grey)), 0xF0},
        {"a bright foreground keeps its bright bit", colour_on(colour_yellow, colour_blue), 0x1E},
        {"a bright background does not turn into blink", colour_on(colour_white, colour_yellow), 0x6F},
        {"a blinking foreground alone", colour_blinking(colour_light_red), 0x8C},
        {"the background of a blinking attribute", colour_background_of(0xF0), colour_light_grey},
        {"the background of a plain one", colour_background_of(colour_white), colour_black},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made, c.expected) << c.name;
}
