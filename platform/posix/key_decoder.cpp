#include "platform/posix/key_decoder.h"

#include <cstring>

#include "platform/posix/cp437.h"

namespace {

constexpr uint8_t esc = 0x1B;

struct sequence_key {
    const char* bytes;
    uint16_t key;
};

// What terminals send for the keys that have no character: xterm and its kin in normal and
// application mode, rxvt and the VT220 function keys, and the Linux console's F1 to F5.
constexpr sequence_key sequences[] = {
    {"\033[A", 0x4800},   {"\033OA", 0x4800},   {"\033[B", 0x5000},   {"\033OB", 0x5000},
    {"\033[D", 0x4B00},   {"\033OD", 0x4B00},   {"\033[C", 0x4D00},   {"\033OC", 0x4D00},
    {"\033[H", 0x4700},   {"\033OH", 0x4700},   {"\033[1~", 0x4700},  {"\033[7~", 0x4700},
    {"\033[F", 0x4F00},   {"\033OF", 0x4F00},   {"\033[4~", 0x4F00},  {"\033[8~", 0x4F00},
    {"\033[2~", 0x5200},  {"\033[3~", 0x5300},  {"\033[5~", 0x4900},  {"\033[6~", 0x5100},
    {"\033OP", 0x3B00},   {"\033OQ", 0x3C00},   {"\033OR", 0x3D00},   {"\033OS", 0x3E00},
    {"\033[11~", 0x3B00}, {"\033[12~", 0x3C00}, {"\033[13~", 0x3D00}, {"\033[14~", 0x3E00},
    {"\033[[A", 0x3B00},  {"\033[[B", 0x3C00},  {"\033[[C", 0x3D00},  {"\033[[D", 0x3E00},
    {"\033[[E", 0x3F00},  {"\033[15~", 0x3F00}, {"\033[17~", 0x4000}, {"\033[18~", 0x4100},
    {"\033[19~", 0x4200}, {"\033[20~", 0x4300}, {"\033[21~", 0x4400}, {"\033[23~", 0x8500},
    {"\033[24~", 0x8600}, {"\033[Z", 0x0F00},
};

// The PC scan code of each ASCII byte on a US keyboard; the key word is scan << 8 | byte.
// Control bytes carry the scan code of their letter (Ctrl-A is 0x1E01).
constexpr uint8_t scan_codes[128] = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

constexpr uint16_t key_escape = 0x011B;

// What a key typed with Alt gives: the key's scan code and no character. The top-row keys
// have scan codes of their own under Alt.
uint16_t alt_key(uint8_t byte)
{
    if (byte >= '1' && byte <= '9')
        return static_cast<uint16_t>((0x78 + byte - '1') << 8);
    switch (byte) {
    case '0':
        return 0x8100;
    case '-':
        return 0x8200;
    case '=':
        return 0x8300;
    case '\r':
        return 0x1C00;
    case 0x08:
    case 0x7F:
        return 0x0E00;
    default:
        return static_cast<uint16_t>(scan_codes[byte] << 8);
    }
}

// The key word of one ASCII byte. Terminals send DEL or Ctrl-H for Backspace.
uint16_t ascii_key(uint8_t byte)
{
    if (byte == 0x7F)
        return 0x0E08;
    return static_cast<uint16_t>(scan_codes[byte] << 8 | byte);
}

// Status as key_decode gives it, for the sequences of the table.
int match_sequence(const uint8_t* bytes, size_t size, uint16_t& key, size_t& used)
{
    bool prefix = false;
    for (const sequence_key& entry : sequences) {
        const size_t length = std::strlen(entry.bytes);
        const size_t n = size < length ? size : length;
        if (std::memcmp(bytes, entry.bytes, n) != 0)
            continue;
        if (size >= length) {
            key = entry.key;
            used = length;
            return 0;
        }
        prefix = true;
    }
    return prefix ? 1 : -1;
}

// The length of a complete control sequence (Esc [ parameters final), 0 while incomplete.
size_t csi_length(const uint8_t* bytes, size_t size)
{
    for (size_t i = 2; i < size; ++i) {
        if (bytes[i] >= 0x40 && bytes[i] <= 0x7E)
            return i + 1;
        if (bytes[i] < 0x20 || bytes[i] > 0x3F)
            return i; // not a control sequence after all: drop what came before this byte
    }
    return 0;
}

int decode_escape(const uint8_t* bytes, size_t size, bool settled, uint16_t& key, size_t& used)
{
    if (size == 1) {
        if (!settled)
            return 1;
        key = key_escape;
        used = 1;
        return 0;
    }
    const int found = match_sequence(bytes, size, key, used);
    if (found == 0 || (found == 1 && !settled))
        return found;
    const uint8_t next = bytes[1];
    if (next == '[' && size > 2) {
        used = csi_length(bytes, size);
        if (used == 0 && !settled)
            return 1;
        if (used == 0)
            used = size;
        return -1; // a sequence for a key the PC has not (Ctrl-Up, a paste mark)
    }
    if (next == 'O' && size > 2) {
        used = 3;
        return -1;
    }
    if (next == esc || next >= 0x80 || (next < 0x20 && next != '\r' && next != 0x08)) {
        key = key_escape;
        used = 1;
        return 0;
    }
    key = alt_key(next);
    used = 2;
    return 0;
}

// A character typed on a terminal that sends UTF-8, as the code page 437 byte with the
// same glyph.
int decode_utf8(const uint8_t* bytes, size_t size, bool settled, uint16_t& key, size_t& used)
{
    const uint8_t lead = bytes[0];
    size_t length;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        used = 1;
        return -1;
    }
    for (size_t i = 1; i < length; ++i) {
        if (i == size) {
            if (settled) {
                used = size;
                return -1;
            }
            return 1;
        }
        if ((bytes[i] & 0xC0) != 0x80) {
            used = i;
            return -1;
        }
        code = code << 6 | (bytes[i] & 0x3F);
    }
    used = length;
    const int byte = cp437_from_unicode(code);
    if (byte < 0)
        return -1;
    key = static_cast<uint16_t>(byte);
    return 0;
}

} // namespace

int key_decode(const uint8_t* bytes, size_t size, bool settled, uint16_t& key, size_t& used)
{
    if (size == 0)
        return 1;
    if (bytes[0] == esc)
        return decode_escape(bytes, size, settled, key, used);
    if (bytes[0] >= 0x80)
        return decode_utf8(bytes, size, settled, key, used);
    key = ascii_key(bytes[0]);
    used = 1;
    return 0;
}
