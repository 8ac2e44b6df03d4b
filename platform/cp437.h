// Code page 437, the PC's character set, as Unicode: the glyph each byte of a cell shows on the
// sysop's terminal, the UTF-8 that a caller's terminal which takes UTF-8 is sent for it, and
// what the sysop log writes for a byte of a drop file. Pure, portable: the fact lives here once.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

// The glyph the PC shows for `byte`: the control range shows its symbols (0x01 a smiley),
// 0x00 a blank, 0xFF a no-break space.
char32_t cp437_to_unicode(uint8_t byte);
// The byte whose glyph is `code`, or -1 when code page 437 has none. ASCII maps to itself.
int cp437_from_unicode(char32_t code);

// A byte's glyph as UTF-8: every glyph lies in the Basic Multilingual Plane, so 1 to 3 bytes.
struct cp437_utf8 {
    uint8_t length;
    char bytes[3];
};
struct cp437_utf8_glyphs {
    cp437_utf8 of[256];
};
extern const cp437_utf8_glyphs cp437_utf8_table;
// The UTF-8 of `byte`'s glyph into `out`; its length, 1 to 3.
size_t cp437_to_utf8(uint8_t byte, char (&out)[3]);

// The character at the front of `bytes` as UTF-8 spells it. Returns 0 for success (`code` and
// `used` set), -1 for bytes that are no UTF-8 (`used` of them to drop) and 1 for a sequence
// whose rest has not come yet. Overlong forms and surrogates are no UTF-8.
int utf8_decode(const uint8_t* bytes, size_t size, char32_t& code, size_t& used);

} // namespace doorkit
