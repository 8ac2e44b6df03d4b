// Code page 437, the PC's character set, as Unicode: what the sysop's terminal draws for
// each byte of the screen model.
#pragma once
#include <cstdint>

namespace doorkit {

// The glyph the PC shows for `byte`: the control range shows its symbols (0x01 a smiley),
// 0x00 a blank, 0xFF a no-break space.
char32_t cp437_to_unicode(uint8_t byte);
// The byte whose glyph is `code`, or -1 when code page 437 has none. ASCII maps to itself.
int cp437_from_unicode(char32_t code);

} // namespace doorkit
