// Formatted text of any length, for door_send_formatted: the format's own text is sent as it
// stands, each directive is formatted alone through the kit's printf buffer, and a %s sends its
// string straight from where it lies. Nothing is held but one directive at a time.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "doorkit/door.h"
#include "kit/io/door_output.h"
#include "kit/session/kit_state.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr size_t directive_most = 32; // %, flags, width, precision, length and conversion

enum class length_kind : uint8_t { none, hh, h, l, ll, j, z, t, big_l };

struct directive {
    char text[directive_most]; // as printf takes it, widths and precisions from * made numbers
    size_t width_at;           // where in `text` the width's digits are, and how many
    size_t width_digits;
    length_kind length;
    char conversion;
    bool left;     // the - flag
    int width;     // 0: none
    int precision; // -1: none
};

// The directive's text into the printf buffer, then sent. Only the kit builds `text`, from the
// door's format, which the door's compiler checked as printf's. A field wider than the buffer
// is formatted without its width and padded with blanks, so that none of the value is cut.
template <class T> void send_one(const directive& d, T value)
{
    constexpr int widest = printf_buffer_size - 1;
    char formatted[printf_buffer_size];
    char unpadded[directive_most];
    const char* text = d.text;
    if (d.width > widest - 1) {
        const size_t length = std::strlen(d.text);
        std::memcpy(unpadded, d.text, d.width_at);
        std::memcpy(unpadded + d.width_at,
                    d.text + d.width_at + d.width_digits,
                    length - d.width_at - d.width_digits + 1);
        text = unpadded;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(formatted, sizeof formatted, text, value);
#pragma GCC diagnostic pop
    if (n < 0)
        return;
    const auto length = static_cast<int>(std::strlen(formatted));
    const int pad = text == unpadded && d.width > length ? d.width - length : 0;
    if (!d.left)
        door_repeat(' ', pad);
    door_send(formatted, static_cast<size_t>(length), true);
    if (d.left)
        door_repeat(' ', pad);
}

void append(directive& d, size_t& used, const char* text, size_t count)
{
    if (used + count < sizeof d.text) {
        std::memcpy(d.text + used, text, count);
        used += count;
    } else {
        used = sizeof d.text; // too long: refused as a whole
    }
}

// Reads the directive at `format` (its %), taking the numbers of * from `args`; where the
// directive ends, or nullptr for one too long to be any printf takes.
const char* read_directive(const char* format, directive& d, va_list* args)
{
    d = directive{};
    d.precision = -1;
    size_t used = 0;
    const char* c = format;
    append(d, used, c++, 1);
    for (; std::strchr("-+ #0", *c) != nullptr && *c != '\0'; ++c) {
        d.left = d.left || *c == '-';
        append(d, used, c, 1);
    }
    char number[16];
    d.width_at = used;
    if (*c == '*') {
        d.width = va_arg(*args, int);
        d.left = d.left || d.width < 0;
        ++c;
        append(d,
               used,
               number,
               static_cast<size_t>(std::snprintf(number, sizeof number, "%d", d.width)));
        d.width = d.width < 0 ? -d.width : d.width;
    } else {
        for (; *c >= '0' && *c <= '9'; ++c) {
            d.width = d.width < 100000 ? d.width * 10 + (*c - '0') : d.width;
            append(d, used, c, 1);
        }
    }
    d.width_digits = used - d.width_at;
    if (*c == '.') {
        ++c;
        int precision = 0;
        if (*c == '*') {
            precision = va_arg(*args, int);
            ++c;
        } else {
            for (; *c >= '0' && *c <= '9'; ++c)
                precision = precision < 100000 ? precision * 10 + (*c - '0') : precision;
        }
        // A negative precision is none.
        if (precision >= 0) {
            d.precision = precision;
            append(d,
                   used,
                   number,
                   static_cast<size_t>(std::snprintf(number, sizeof number, ".%d", precision)));
        }
    }
    struct modifier {
        const char* text;
        length_kind kind;
    };
    static constexpr modifier modifiers[] = {{"hh", length_kind::hh},
                                             {"h", length_kind::h},
                                             {"ll", length_kind::ll},
                                             {"l", length_kind::l},
                                             {"j", length_kind::j},
                                             {"z", length_kind::z},
                                             {"t", length_kind::t},
                                             {"L", length_kind::big_l}};
    for (const modifier& m : modifiers) {
        const size_t length = std::strlen(m.text);
        if (std::strncmp(c, m.text, length) == 0) {
            d.length = m.kind;
            append(d, used, c, length);
            c += length;
            break;
        }
    }
    d.conversion = *c;
    if (*c == '\0')
        return nullptr;
    append(d, used, c, 1);
    if (used >= sizeof d.text)
        return nullptr;
    d.text[used] = '\0';
    return c + 1;
}

// Types narrower than int come as an int, and are cut back to their own as printf does.
template <class T> using promoted = std::conditional_t<(sizeof(T) < sizeof(int)), int, T>;

template <class Signed, class Unsigned> void send_integer(const directive& d, va_list* args)
{
    using signed_type = promoted<Signed>;
    using unsigned_type = std::conditional_t<(sizeof(Unsigned) < sizeof(int)), unsigned, Unsigned>;
    if (d.conversion == 'd' || d.conversion == 'i')
        send_one(d, static_cast<Signed>(va_arg(*args, signed_type)));
    else
        send_one(d, static_cast<Unsigned>(va_arg(*args, unsigned_type)));
}

// A string, its width and precision as printf gives them, sent from where it lies.
void send_string(const directive& d, const char* text)
{
    if (text == nullptr)
        text = "(null)";
    const size_t length =
        d.precision < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(d.precision));
    const int pad = static_cast<size_t>(d.width) > length ? d.width - static_cast<int>(length) : 0;
    if (!d.left)
        door_repeat(' ', pad);
    door_send(text, length, true);
    if (d.left)
        door_repeat(' ', pad);
}

void send_directive(const directive& d, va_list* args)
{
    // Where wint_t is narrower than int (Windows), it comes promoted.
    using wint_passed = std::conditional_t<(sizeof(wint_t) < sizeof(int)), int, wint_t>;
    switch (d.conversion) {
    case '%':
        door_send("%", 1, true);
        return;
    case 's':
        if (d.length == length_kind::l)
            send_one(d, va_arg(*args, const wchar_t*));
        else
            send_string(d, va_arg(*args, const char*));
        return;
    case 'c':
        if (d.length == length_kind::l)
            send_one(d, static_cast<wint_t>(va_arg(*args, wint_passed)));
        else
            send_one(d, va_arg(*args, int));
        return;
    case 'p':
        send_one(d, va_arg(*args, void*));
        return;
    case 'n': // a count written back into the door's memory: taken, and nothing written
        (void)va_arg(*args, void*);
        return;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (d.length == length_kind::big_l)
            send_one(d, va_arg(*args, long double));
        else
            send_one(d, va_arg(*args, double));
        return;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        switch (d.length) {
        case length_kind::hh:
            return send_integer<signed char, unsigned char>(d, args);
        case length_kind::h:
            return send_integer<short, unsigned short>(d, args);
        case length_kind::l:
            return send_integer<long, unsigned long>(d, args);
        case length_kind::ll:
            return send_integer<long long, unsigned long long>(d, args);
        case length_kind::j:
            return send_integer<intmax_t, uintmax_t>(d, args);
        case length_kind::z:
            return send_integer<std::make_signed_t<size_t>, size_t>(d, args);
        case length_kind::t:
            return send_integer<ptrdiff_t, std::make_unsigned_t<ptrdiff_t>>(d, args);
        default:
            return send_integer<int, unsigned>(d, args);
        }
    default: // no conversion printf knows: the text as it stands
        door_send(d.text, std::strlen(d.text), true);
        return;
    }
}

} // namespace

} // namespace doorkit

void door_send_formatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    while (*format != '\0') {
        const char* percent = std::strchr(format, '%');
        const size_t run =
            percent == nullptr ? std::strlen(format) : static_cast<size_t>(percent - format);
        if (run > 0)
            door_send(format, run, true);
        if (percent == nullptr)
            break;
        directive d;
        const char* next = read_directive(percent, d, &arguments);
        if (next == nullptr) { // too long, or cut off by the format's end: sent as it stands
            door_send(percent, std::strlen(percent), true);
            break;
        }
        send_directive(d, &arguments);
        format = next;
    }
    va_end(arguments);
}
