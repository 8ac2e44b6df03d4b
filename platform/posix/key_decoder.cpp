// Decodes the local terminal's key sequences into BIOS key words for the sysop's keys.
#include "platform/posix/key_decoder.h"

#include <cstring>

#include "doorkit/door.h"
#include "platform/cp437.h"
#include "platform/key_words.h"

namespace doorkit {

namespace {

constexpr uint8_t esc = 0x1B;

struct sequence_key {
    const char* bytes;
    uint16_t key;
};

// What terminals send for the keys that have no character: xterm and its kin in normal and
// application mode, rxvt and the VT220 function keys, and the Linux console's F1 to F5.
constexpr sequence_key sequences[] = {
    {"\033[A", door_key::up},       {"\033OA", door_key::up},
    {"\033[B", door_key::down},     {"\033OB", door_key::down},
    {"\033[D", door_key::left},     {"\033OD", door_key::left},
    {"\033[C", door_key::right},    {"\033OC", door_key::right},
    {"\033[H", door_key::home},     {"\033OH", door_key::home},
    {"\033[1~", door_key::home},    {"\033[7~", door_key::home},
    {"\033[F", door_key::end},      {"\033OF", door_key::end},
    {"\033[4~", door_key::end},     {"\033[8~", door_key::end},
    {"\033[2~", door_key::insert},  {"\033[3~", door_key::del},
    {"\033[5~", door_key::page_up}, {"\033[6~", door_key::page_down},
    {"\033OP", door_key::f1},       {"\033[11~", door_key::f1},
    {"\033[[A", door_key::f1},      {"\033OQ", door_key::f2},
    {"\033[12~", door_key::f2},     {"\033[[B", door_key::f2},
    {"\033OR", door_key::f3},       {"\033[13~", door_key::f3},
    {"\033[[C", door_key::f3},      {"\033OS", door_key::f4},
    {"\033[14~", door_key::f4},     {"\033[[D", door_key::f4},
    {"\033[[E", door_key::f5},      {"\033[15~", door_key::f5},
    {"\033[17~", door_key::f6},     {"\033[18~", door_key::f7},
    {"\033[19~", door_key::f8},     {"\033[20~", door_key::f9},
    {"\033[21~", door_key::f10},    {"\033[23~", door_key::f11},
    {"\033[24~", door_key::f12},    {"\033[Z", door_key::shift_tab},
};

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
        key = door_key::escape;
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
        key = door_key::escape;
        used = 1;
        return 0;
    }
    key = key_with_alt(next);
    used = 2;
    return 0;
}

// A character typed on a terminal that sends UTF-8, as the code page 437 byte with the
// same glyph.
int decode_utf8(const uint8_t* bytes, size_t size, bool settled, uint16_t& key, size_t& used)
{
    char32_t code = 0;
    const int found = utf8_decode(bytes, size, code, used);
    if (found == 1) {
        if (!settled)
            return 1;
        used = size;
        return -1;
    }
    if (found < 0)
        return -1;
    const int byte = cp437_from_unicode(code);
    if (byte < 0)
        return -1;
    key = door_key::word(0, static_cast<uint8_t>(byte));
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
    key = key_of_ascii(bytes[0]);
    used = 1;
    return 0;
}

} // namespace doorkit
