// Code page 437 to Unicode and back, shared by both platforms.
#include "platform/cp437.h"

namespace doorkit {

namespace {

// The PC's glyphs for the bytes outside printable ASCII: 0x00 to 0x1F, 0x7F, 0x80 to 0xFF.
constexpr char32_t low_glyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t house = U'\u2302'; // 0x7F
// Indexed by byte minus 0x80, so the order of the entries is the mapping itself. Each entry lies
// below U+10000, which utf8_of relies on.
constexpr char32_t high_glyphs[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Defined for all 256 byte values: the two tables cover the ends, and printable ASCII in between
// is its own code point.
constexpr char32_t glyph_of(uint8_t byte)
{
    if (byte < 0x20)
        return low_glyphs[byte];
    if (byte < 0x7F)
        return byte;
    if (byte == 0x7F)
        return house;
    return high_glyphs[byte - 0x80];
}

// Has no four-byte form, so a code above U+FFFF would come out wrong; the glyph tables hold none.
// U+2302 takes the last branch and gives E2 8C 82.
constexpr cp437_utf8 utf8_of(char32_t code)
{
    if (code < 0x80)
        return {1, {static_cast<char>(code), 0, 0}};
    if (code < 0x800)
        return {2,
                {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F)), 0}};
    return {3,
            {static_cast<char>(0xE0 | code >> 12),
             static_cast<char>(0x80 | (code >> 6 & 0x3F)),
             static_cast<char>(0x80 | (code & 0x3F))}};
}

constexpr cp437_utf8_glyphs make_utf8_table()
{
    cp437_utf8_glyphs table{};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int byte = 0; byte < 256; ++byte)
        table.of[byte] = utf8_of(glyph_of(static_cast<uint8_t>(byte)));
    return table;
}

} // namespace

// Built at compile time, so code that runs during static initialisation can already use it.
constinit const cp437_utf8_glyphs cp437_utf8_table = make_utf8_table();

char32_t cp437_to_unicode(uint8_t byte) { return glyph_of(byte); }

// All three bytes of `out` are written, with zeros after a shorter glyph, but a three-byte glyph
// leaves no terminator: go by the returned length. Byte 0xDB is U+2588 and gives E2 96 88 with
// length 3.
size_t cp437_to_utf8(uint8_t byte, char (&out)[3])
{
    const cp437_utf8& glyph = cp437_utf8_table.of[byte];
    out[0] = glyph.bytes[0];
    out[1] = glyph.bytes[1];
    out[2] = glyph.bytes[2];
    return glyph.length;
}

// Control codes have no byte here: U+000A gives -1, since byte 0x0A shows U+25D9.
int cp437_from_unicode(char32_t code)
{
    if (code >= 0x20 && code < 0x7F)
        return static_cast<int>(code);
    // 0x00 is not looked for: its blank glyph typed is a blank.
    for (int byte = 1; byte < 256; ++byte)
        if (glyph_of(static_cast<uint8_t>(byte)) == code)
            return byte;
    return -1;
}

// Returns 0 for a whole character, 1 when the bytes so far are valid but more are needed, and -1
// for a malformed sequence. `used` is set for 0 and -1 only, and `code` counts only on 0, as it
// may hold a partial value otherwise.
int utf8_decode(const uint8_t* bytes, size_t size, char32_t& code, size_t& used)
{
    if (size == 0)
        return 1;
    const uint8_t lead = bytes[0];
    if (lead < 0x80) {
        code = lead;
        used = 1;
        return 0;
    }
    size_t length;
    uint8_t low = 0x80, high = 0xBF; // where the second byte may lie
    // 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes; they end in the
    // last branch with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // shorter forms of what two bytes spell
        else if (lead == 0xED)
            high = 0x9F; // the surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        // A second byte below 0x90 would spell a code under U+10000, which three bytes already
        // hold.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        used = 1;
        return -1;
    }
    for (size_t i = 1; i < length; ++i) {
        // Tested inside the loop so that the bytes present are checked first: E2 41 is malformed
        // at once, while E2 8C waits for its third byte.
        if (i == size)
            return 1;
        const bool fits = i == 1 ? bytes[i] >= low && bytes[i] <= high : (bytes[i] & 0xC0) == 0x80;
        if (!fits) {
            // The offending byte is not consumed, as it may start the next character: E2 8C 41
            // gives `used` 2, and the 41 is then decoded as A.
            used = i;
            return -1;
        }
        // Each continuation byte adds six bits: E2 8C 82 goes from 0x2 to 0x8C to 0x2302.
        code = code << 6 | (bytes[i] & 0x3F);
    }
    used = length;
    return 0;
}

} // namespace doorkit
