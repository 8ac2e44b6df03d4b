#include "app/log_reader.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos.h"

namespace vok {

namespace {

constexpr size_t block_size = 256 * 1024; // one read; a line longer than this is cut
constexpr size_t needle_max = 64;         // longer than any search text

char block[block_size];
size_t block_start; // the first byte not yet handed out
size_t block_end;   // the end of what was read
bool block_eof;
int block_handle;

char needle_text[needle_max];
size_t needle_length;
size_t shift[256]; // how far the search may move on, by the folded byte under its end

uint8_t fold(char c)
{
    const auto b = static_cast<uint8_t>(c);
    return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b;
}

// Moves what is left to the front and reads more behind it; false when nothing came.
bool refill()
{
    if (block_eof)
        return false;
    std::memmove(block, block + block_start, block_end - block_start);
    block_end -= block_start;
    block_start = 0;
    if (block_end == block_size)
        return false;
    const size_t n = doorkit::dos_read(block_handle, block + block_end, block_size - block_end);
    if (n == 0) {
        block_eof = true;
        return false;
    }
    block_end += n;
    return true;
}

// Copies [from, to) into `line`, cut to its size, and hands it out.
long hand_out(const char* from, const char* to, char* line, size_t size)
{
    size_t n = static_cast<size_t>(to - from);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(line, from, n);
    line[n] = '\0';
    return static_cast<long>(n);
}

// A line that fills the whole block: hands out its start and drops the rest of it.
long hand_out_giant(char* line, size_t size)
{
    const long n = hand_out(block, block + block_end, line, size);
    block_start = block_end;
    for (;;) {
        if (!refill())
            return n;
        const void* end = std::memchr(block, '\n', block_end);
        if (end != nullptr) {
            block_start = static_cast<size_t>(static_cast<const char*>(end) - block) + 1;
            return n;
        }
        block_start = block_end;
    }
}

bool is_letter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

bool same_folded(const char* text, size_t m)
{
    for (size_t j = 0; j < m; ++j)
        if (fold(text[j]) != static_cast<uint8_t>(needle_text[j]))
            return false;
    return true;
}

// Horspool's search on folded bytes, for what is left after the wide search.
const char* find_folded_scalar(const char* text, size_t length)
{
    const size_t m = needle_length;
    const auto last = static_cast<uint8_t>(needle_text[m - 1]);
    for (size_t i = 0; i + m <= length;) {
        const uint8_t end = fold(text[i + m - 1]);
        if (end == last && same_folded(text + i, m - 1))
            return text + i;
        i += shift[end];
    }
    return nullptr;
}

#if defined(__SSE2__)
// Sixteen places at a time: where both the needle's first and its last byte fit, blind to
// case, the whole needle is compared. A letter is matched by setting its case bit, which
// only its two cases share; any other byte must be exact.
__m128i matching(__m128i bytes, uint8_t c)
{
    if (is_letter(c))
        return _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)),
                              _mm_set1_epi8(static_cast<char>(c | 0x20)));
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
}

const char* find_folded(const char* text, size_t length)
{
    const size_t m = needle_length;
    const auto first = static_cast<uint8_t>(needle_text[0]);
    const auto last = static_cast<uint8_t>(needle_text[m - 1]);
    size_t i = 0;
    for (; i + m - 1 + 16 <= length; i += 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(matching(head, first), matching(tail, last))));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (same_folded(text + at, m))
                return text + at;
            mask &= mask - 1;
        }
    }
    const char* rest = find_folded_scalar(text + i, length - i);
    return rest;
}
#else
const char* find_folded(const char* text, size_t length) { return find_folded_scalar(text, length); }
#endif

} // namespace

void log_reader_start(int handle, const char* needle)
{
    block_handle = handle;
    block_start = block_end = 0;
    block_eof = false;
    needle_length = std::strlen(needle);
    if (needle_length >= needle_max)
        needle_length = needle_max - 1;
    std::memcpy(needle_text, needle, needle_length);
    for (size_t& s : shift)
        s = needle_length;
    for (size_t j = 0; j + 1 < needle_length; ++j)
        shift[static_cast<uint8_t>(needle_text[j])] = needle_length - 1 - j;
}

long log_next_line(char* line, size_t size)
{
    for (;;) {
        const char* from = block + block_start;
        const void* end = std::memchr(from, '\n', block_end - block_start);
        if (end != nullptr) {
            const char* to = static_cast<const char*>(end);
            block_start = static_cast<size_t>(to - block) + 1;
            return hand_out(from, to, line, size);
        }
        if (refill())
            continue;
        if (block_start == block_end)
            return -1;
        if (!block_eof)
            return hand_out_giant(line, size);
        // The last line, without a line end (refill may have moved it).
        const char* last = block + block_start;
        block_start = block_end;
        return hand_out(last, block + block_end, line, size);
    }
}

long log_next_candidate(char* line, size_t size)
{
    if (needle_length == 0)
        return log_next_line(line, size);
    for (;;) {
        // Search only the complete lines; the one still being read waits for the next block.
        const char* from = block + block_start;
        const size_t waiting = block_end - block_start;
        const void* last = block_eof ? nullptr : memrchr(from, '\n', waiting);
        const char* region_end =
            block_eof ? block + block_end : last ? static_cast<const char*>(last) + 1 : from;
        const char* hit = find_folded(from, static_cast<size_t>(region_end - from));
        if (hit != nullptr) {
            const void* before = memrchr(from, '\n', static_cast<size_t>(hit - from));
            const char* start = before ? static_cast<const char*>(before) + 1 : from;
            const void* after = std::memchr(hit, '\n', static_cast<size_t>(region_end - hit));
            const char* stop = after ? static_cast<const char*>(after) : region_end;
            block_start = static_cast<size_t>(stop - block) + (after ? 1 : 0);
            return hand_out(start, stop, line, size);
        }
        block_start = static_cast<size_t>(region_end - block);
        if (refill())
            continue;
        if (block_start == block_end)
            return -1;
        if (!block_eof)
            return hand_out_giant(line, size);
    }
}

} // namespace vok
