#include "platform/posix/key_decoder.h"

#include <cstring>

#include "platform/key_words.h"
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
    {"\033[A", key_up}, {"\033OA", key_up},
    {"\033[B", key_down}, {"\033OB", key_down},
    {"\033[D", key_left}, {"\033OD", key_left},
    {"\033[C", key_right}, {"\033OC", key_right},
    {"\033[H", key_home}, {"\033OH", key_home}, {"\033[1~", key_home}, {"\033[7~", key_home},
    {"\033[F", key_end}, {"\033OF", key_end}, {"\033[4~", key_end}, {"\033[8~", key_end},
    {"\033[2~", key_insert},
    {"\033[3~", key_delete},
    {"\033[5~", key_page_up},
    {"\033[6~", key_page_down},
    {"\033OP", key_f1}, {"\033[11~", key_f1}, {"\033[[A", key_f1},
    {"\033OQ", key_f2}, {"\033[12~", key_f2}, {"\033[[B", key_f2},
    {"\033OR", key_f3}, {"\033[13~", key_f3}, {"\033[[C", key_f3},
    {"\033OS", key_f4}, {"\033[14~", key_f4}, {"\033[[D", key_f4},
    {"\033[[E", key_f5}, {"\033[15~", key_f5},
    {"\033[17~", key_f6},
    {"\033[18~", key_f7},
    {"\033[19~", key_f8},
    {"\033[20~", key_f9},
    {"\033[21~", key_f10},
    {"\033[23~", key_f11},
    {"\033[24~", key_f12},
    {"\033[Z", key_shift_tab},
};

// What a key typed with Alt gives: the key's scan code and no character. The top-row keys
// have scan codes of their own under Alt.
uint16_t alt_key(uint8_t byte)
{
    if (byte >= '1' && byte <= '9')
        return static_cast<uint16_t>(key_alt_1 + ((byte - '1') << 8));
    switch (byte) {
    case '0':
        return key_alt_0;
    case '-':
        return key_alt_minus;
    case '=':
        return key_alt_equals;
    case '\r':
        return key_alt_enter;
    case 0x08:
    case 0x7F:
        return key_alt_backspace;
    default:
        return key_alt_of(static_cast<char>(byte));
    }
}

// The key word of one ASCII byte. Terminals send DEL or Ctrl-H for Backspace.
uint16_t ascii_key(uint8_t byte)
{
    if (byte == 0x7F)
        return key_backspace;
    return key_of(static_cast<char>(byte));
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
    key = key_word(0, static_cast<uint8_t>(byte));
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
