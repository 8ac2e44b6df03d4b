// Code page 437, the PC's character set, as Unicode: what the sysop's terminal draws for
// each byte of the screen model, and what the sysop log writes for a byte of a drop file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

// The glyph the PC shows for `byte`: the control range shows its symbols (0x01 a smiley),
// 0x00 a blank, 0xFF a no-break space.
char32_t cp437_to_unicode(uint8_t byte);
// The byte whose glyph is `code`, or -1 when code page 437 has none. ASCII maps to itself.
int cp437_from_unicode(char32_t code);
// The UTF-8 of `byte`'s glyph into `out`; its length, 1 to 3.
size_t cp437_to_utf8(uint8_t byte, char (&out)[3]);

} // namespace doorkit
