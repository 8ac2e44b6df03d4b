// Reads DOS text files a block at a time, with the Ctrl-Z that may end them.
#include "platform/dos_text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace doorkit {

namespace {

constexpr uint8_t ctrl_z = 0x1A;         // DOS text files may end with it; see ends_text
constexpr size_t look_ahead_size = 4096; // read past a block to see whether a Ctrl-Z ends it

bool tail_byte(uint8_t c) { return c == ctrl_z || c == '\r' || c == '\n'; }
bool tail_from(dos_reader& r, const dos_source& from, uint64_t offset);

// Whether the Ctrl-Z at bytes[at], of a block just read that ends at `read_offset`, ends the
// text: only where nothing but Ctrl-Z, CR and LF follow it to the end of the file. Anywhere
// else it is a byte of a line (an upload named with one must not hide the rest of a log).
// Where the block says nothing, the rest of the file is looked at without moving on in it.
bool ends_text(
    dos_reader& r, const dos_source& from, const uint8_t* bytes, size_t at, size_t length)
{
    const uint64_t block_offset = r.read_offset - length;
    if (block_offset + at < r.ordinary_until)
        return false;
    for (size_t i = at + 1; i < length; ++i)
        if (!tail_byte(bytes[i])) {
            r.ordinary_until = block_offset + i;
            return false;
        }
    return tail_from(r, from, r.read_offset);
}

// Whether nothing but Ctrl-Z, CR and LF lies from `offset` to the end of the file, looked at
// without moving on in it; where not, every Ctrl-Z before the first other byte is ordinary.
bool tail_from(dos_reader& r, const dos_source& from, uint64_t offset)
{
    if (offset < r.ordinary_until)
        return false;
    static uint8_t ahead[look_ahead_size];
    for (;;) {
        const int64_t n = from.read_at(from.file, offset, ahead, sizeof ahead);
        // The end of the file; or a file that cannot be looked ahead in, which ends at its
        // Ctrl-Z as DOS files always did.
        if (n <= 0)
            return true;
        for (int64_t i = 0; i < n; ++i)
            if (!tail_byte(ahead[i])) {
                r.ordinary_until = offset + static_cast<uint64_t>(i);
                return false;
            }
        offset += static_cast<uint64_t>(n);
    }
}

// DOS text mode in place on a block just read: carriage returns dropped, nothing from a
// closing Ctrl-Z on. The length kept.
size_t as_text(dos_reader& r, const dos_source& from, uint8_t* bytes, size_t length)
{
    size_t kept = 0;
    size_t i = 0;
    while (i < length) {
        size_t stop = length;
#if defined(__SSE2__)
        // Sixteen bytes at a time while none of them is a carriage return or a Ctrl-Z: most
        // of a log's bytes take this way.
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i eof = _mm_set1_epi8(static_cast<char>(ctrl_z));
        for (; i + 16 <= length; i += 16, kept += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i special =
                _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, eof));
            if (_mm_movemask_epi8(special) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + kept), chunk);
        }
        stop = i + 16 <= length ? i + 16 : length;
#endif
        for (; i < stop; ++i) {
            const uint8_t c = bytes[i];
            if (c == ctrl_z && ends_text(r, from, bytes, i, length)) {
                r.at_end = true;
                return kept;
            }
            bytes[kept] = c;
            kept += c != '\r';
        }
    }
    return kept;
}

// Reads `size` bytes at most into `bytes`, as the reader's mode has them; the count kept.
// 0 at the end or on an error, which the reader then remembers.
size_t read_block(dos_reader& r, const dos_source& from, uint8_t* bytes, size_t size)
{
    const int64_t n = from.read(from.file, bytes, size);
    if (n <= 0) {
        r.failed = r.failed || n < 0;
        r.at_end = true;
        return 0;
    }
    const auto length = static_cast<size_t>(n);
    r.read_offset += length;
    return r.text ? as_text(r, from, bytes, length) : length;
}

// Reads the next bytes into the buffer; false when nothing more is to be had.
bool fill(dos_reader& r, const dos_source& from)
{
    while (r.start == r.length) {
        if (r.at_end)
            return false;
        r.start = 0;
        r.length = read_block(r, from, r.buffer, sizeof r.buffer);
    }
    return true;
}

} // namespace

void dos_reader_start(dos_reader& reader, bool text)
{
    reader.text = text;
    reader.failed = reader.at_end = false;
    reader.read_offset = reader.ordinary_until = 0;
    reader.start = reader.length = 0;
}

size_t dos_reader_line(dos_reader& r, const dos_source& from, char* buffer, size_t size)
{
    if (size == 0)
        return 0;
    size_t n = 0;
    while (n + 1 < size && fill(r, from)) {
        const uint8_t c = r.buffer[r.start++];
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n;
}

size_t dos_reader_read(dos_reader& r, const dos_source& from, void* buffer, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t n = 0;
    // A large read goes straight into the caller's buffer, without a copy through ours.
    while (n < count && r.start == r.length && !r.at_end && count - n >= sizeof r.buffer)
        n += read_block(r, from, out + n, count - n);
    while (n < count && fill(r, from)) {
        const size_t chunk = std::min(count - n, r.length - r.start);
        std::memcpy(out + n, r.buffer + r.start, chunk);
        r.start += chunk;
        n += chunk;
    }
    return n;
}

size_t dos_text_out(const uint8_t* bytes, size_t count, uint8_t* out, size_t room, size_t& taken)
{
    size_t n = 0;
    for (taken = 0; taken < count; ++taken) {
        const bool line_feed = bytes[taken] == '\n';
        if (n + (line_feed ? 2 : 1) > room)
            break;
        if (line_feed)
            out[n++] = '\r';
        out[n++] = bytes[taken];
    }
    return n;
}

bool dos_reader_ends_at(dos_reader& reader, const dos_source& from, uint64_t offset)
{
    return tail_from(reader, from, offset + 1);
}

} // namespace doorkit
