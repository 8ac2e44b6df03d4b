// Decodes the ANSI escape sequences a caller's terminal sends for keys without a character.
#include "kit/io/key_sequences.h"

#include "doorkit/door.h"

namespace doorkit {

namespace {

constexpr uint8_t esc = 0x1B;
constexpr uint16_t number_most = 9999; // a parameter is held here: no key has more

struct final_key {
    uint8_t final;
    uint16_t key;
};

// Esc [ and a final byte, with no parameter, 1, or 1 and an xterm modifier (Esc [ 1 ; 5 C is
// Ctrl-Right, taken as Right). R is not here: Esc [ row ; column R is a cursor report.
constexpr final_key csi_keys[] = {
    {'A', door_key::up},   {'B', door_key::down},      {'C', door_key::right},
    {'D', door_key::left}, {'H', door_key::home},      {'F', door_key::end},
    {'P', door_key::f1},   {'Q', door_key::f2},        {'S', door_key::f4},
    {'Z', door_key::shift_tab},
};

// Esc O and a final byte: the application cursor and keypad keys, VT100's PF1 to PF4.
constexpr final_key ss3_keys[] = {
    {'A', door_key::up},    {'B', door_key::down}, {'C', door_key::right}, {'D', door_key::left},
    {'H', door_key::home},  {'F', door_key::end},  {'P', door_key::f1},    {'Q', door_key::f2},
    {'R', door_key::f3},    {'S', door_key::f4},   {'M', door_key::enter},
};

// Esc [ [ A to E: the Linux console's F1 to F5.
constexpr final_key linux_keys[] = {
    {'A', door_key::f1}, {'B', door_key::f2}, {'C', door_key::f3},
    {'D', door_key::f4}, {'E', door_key::f5},
};

// Esc [ n ~, by n: VT220's editing keys (1 and 7 Home, 4 and 8 End as rxvt and PuTTY send
// them) and function keys.
constexpr uint16_t tilde_keys[] = {
    0,
    door_key::home,
    door_key::insert,
    door_key::del,
    door_key::end,
    door_key::page_up,
    door_key::page_down,
    door_key::home,
    door_key::end,
    0,
    0,
    door_key::f1,
    door_key::f2,
    door_key::f3,
    door_key::f4,
    door_key::f5,
    0,
    door_key::f6,
    door_key::f7,
    door_key::f8,
    door_key::f9,
    door_key::f10,
    0,
    door_key::f11,
    door_key::f12,
};

template <size_t n> uint16_t key_of(const final_key (&table)[n], uint8_t final)
{
    for (const final_key& row : table)
        if (row.final == final)
            return row.key;
    return 0;
}

// Parameters of a control sequence: the first two numbers and what else it holds.
struct parameters {
    uint16_t number[2] = {0, 0};
    int count = 0;        // numbers given, a blank one counted; only the first two are kept
    bool unusual = false; // a private marker or an intermediate byte: no key of ours
};

void add_parameter_byte(parameters& p, uint8_t byte)
{
    if (p.count == 0)
        p.count = 1;
    if (byte >= '0' && byte <= '9') {
        if (p.count <= 2) {
            uint16_t& n = p.number[p.count - 1];
            n = static_cast<uint16_t>(n * 10 + (byte - '0'));
            if (n > number_most)
                n = number_most;
        }
    } else if (byte == ';') {
        ++p.count;
    } else {
        p.unusual = true;
    }
}

key_sequence no_key(size_t used) { return key_sequence{0, static_cast<uint8_t>(used), false, 0, 0}; }

key_sequence csi_key(const parameters& p, uint8_t final, size_t used)
{
    key_sequence out = no_key(used);
    // A key has its number and a modifier at most.
    if (p.unusual || p.count > 2)
        return out;
    if (final == 'R' && p.count == 2) {
        out.report = true;
        out.row = p.number[0];
        out.column = p.number[1];
    } else if (final == '~') {
        if (p.number[0] < sizeof tilde_keys / sizeof tilde_keys[0])
            out.key = tilde_keys[p.number[0]];
    } else if (p.number[0] <= 1) {
        out.key = key_of(csi_keys, final);
    }
    return out;
}

// Esc, then `introducer` ([ or O), then parameters and a final byte.
key_scan control_sequence(const uint8_t* bytes, size_t size, bool settled, key_sequence& out)
{
    const bool csi = bytes[1] == '[';
    parameters p;
    for (size_t i = 2; i < size; ++i) {
        const uint8_t byte = bytes[i];
        if (csi && i == 2 && byte == '[') {
            if (size < 4)
                break;
            // Anything but a letter after it was not meant as a key.
            out = bytes[3] < 0x20 ? no_key(3) : no_key(4);
            out.key = key_of(linux_keys, bytes[3]);
            return key_scan::complete;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
            out = csi ? csi_key(p, byte, i + 1) : no_key(i + 1);
            if (!csi && !p.unusual)
                out.key = key_of(ss3_keys, byte);
            return key_scan::complete;
        }
        if (byte < 0x20 || byte > 0x7E) {
            // Not a sequence after all: what came before this byte is dropped, and the byte
            // is read on its own.
            out = no_key(i);
            return key_scan::complete;
        }
        if (byte < 0x30)
            p.unusual = true; // an intermediate byte
        else
            add_parameter_byte(p, byte);
        if (i + 1 == key_sequence_most) {
            out = no_key(i + 1);
            return key_scan::complete;
        }
    }
    if (!settled)
        return key_scan::need_more;
    out = no_key(size);
    return key_scan::complete;
}

} // namespace

key_scan key_sequence_decode(const uint8_t* bytes, size_t size, bool settled, key_sequence& out)
{
    if (size == 0)
        return key_scan::need_more;
    if (bytes[0] != esc)
        return key_scan::not_sequence;
    if (size == 1) {
        if (!settled)
            return key_scan::need_more;
        out = no_key(1);
        out.key = door_key::escape;
        return key_scan::complete;
    }
    if (bytes[1] == '[' || bytes[1] == 'O')
        return control_sequence(bytes, size, settled, out);
    // Esc and a byte that begins no sequence: the caller pressed Esc, and the byte is his next.
    out = no_key(1);
    out.key = door_key::escape;
    return key_scan::complete;
}

} // namespace doorkit
