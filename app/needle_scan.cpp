// Finds the search text in a block of the log fast: a rare byte (or pair) picked from a
// sample of the log, tested a vector at a time where the machine has one.
#include "app/needle_scan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define NEEDLE_SCAN_X86 1
#endif

namespace vok {

namespace {

// A byte this rare in the sample (one in this many) is looked for alone: the lines it
// points at in vain cost less than a second byte's test everywhere.
constexpr size_t alone_rarity = 16384;

uint8_t fold(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b; }
bool is_letter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

bool at(const char* text, size_t j, uint8_t c) { return fold(static_cast<uint8_t>(text[j])) == c; }

bool stray_cr(const char* text, size_t j, size_t length)
{
    return text[j] == '\r' && j + 1 < length && text[j + 1] != '\n';
}

// Whether place j holds what the plan looks for; the one definition every path follows.
bool flagged(const needle_plan& p, const char* text, size_t j, size_t length)
{
    if (!p.pair)
        return at(text, j, p.first);
    if (stray_cr(text, j, length))
        return true;
    if (j < p.first_at)
        return false;
    const size_t other = j - p.first_at + p.second_at;
    return other < length && at(text, j, p.first) && at(text, other, p.second);
}

// The first flagged place in [from, to), else `length`.
size_t find_portable(const needle_plan& p, const char* text, size_t from, size_t to, size_t length)
{
    for (size_t j = from; j < to; ++j)
        if (flagged(p, text, j, length))
            return j;
    return length;
}

// How far the vector loops may go: each loads at j, at j + 1 and at the second byte's place.
struct vector_range {
    size_t from; // the first place a vector step may start at
    size_t skew; // the second byte's load, past j
};

vector_range range_of(const needle_plan& p)
{
    if (!p.pair)
        return {0, 0};
    return {p.first_at, p.second_at >= p.first_at ? p.second_at - p.first_at : 0};
}

#if defined(NEEDLE_SCAN_X86)

__m128i matching_sse2(__m128i bytes, uint8_t c)
{
    // A letter's two cases differ only in bit 5; setting it matches both and nothing else.
    if (is_letter(c))
        return _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)),
                              _mm_set1_epi8(static_cast<char>(c | 0x20)));
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
}

template <bool pair> size_t find_sse2(const needle_plan& p, const char* text, size_t length)
{
    constexpr size_t step = 16;
    const vector_range r = range_of(p);
    // With the second byte before the first, j - distance is loaded instead.
    const size_t back = pair && p.second_at < p.first_at ? p.first_at - p.second_at : 0;
    size_t j = find_portable(p, text, 0, r.from < length ? r.from : length, length);
    if (j < length)
        return j;
    j = r.from;
    for (; j + step + 1 + r.skew <= length; j += step) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + j));
        unsigned mask;
        if constexpr (pair) {
            const __m128i b =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + j + r.skew - back));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + j + 1));
            const __m128i both =
                _mm_and_si128(matching_sse2(a, p.first), matching_sse2(b, p.second));
            const __m128i cr = _mm_andnot_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\n')),
                                                _mm_cmpeq_epi8(a, _mm_set1_epi8('\r')));
            mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(both, cr)));
        } else {
            mask = static_cast<unsigned>(_mm_movemask_epi8(matching_sse2(a, p.first)));
        }
        if (mask != 0)
            return j + static_cast<size_t>(__builtin_ctz(mask));
    }
    return find_portable(p, text, j < length ? j : length, length, length);
}

__attribute__((target("avx2"))) __m256i matching_avx2(__m256i bytes, uint8_t c)
{
    if (is_letter(c))
        return _mm256_cmpeq_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)),
                                 _mm256_set1_epi8(static_cast<char>(c | 0x20)));
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(c)));
}

template <bool pair>
__attribute__((target("avx2"))) size_t
find_avx2(const needle_plan& p, const char* text, size_t length)
{
    constexpr size_t step = 32;
    const vector_range r = range_of(p);
    const size_t back = pair && p.second_at < p.first_at ? p.first_at - p.second_at : 0;
    size_t j = find_portable(p, text, 0, r.from < length ? r.from : length, length);
    if (j < length)
        return j;
    j = r.from;
    // Two steps at a time: one test of the joined masks for most of the log.
    for (; j + 2 * step + 1 + r.skew <= length; j += 2 * step) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + j));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + j + step));
        __m256i m0, m1;
        if constexpr (pair) {
            const char* b = text + j + r.skew - back;
            const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
            const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + step));
            const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + j + 1));
            const __m256i c1 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + j + step + 1));
            const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
            m0 = _mm256_or_si256(
                _mm256_and_si256(matching_avx2(a0, p.first), matching_avx2(b0, p.second)),
                _mm256_andnot_si256(_mm256_cmpeq_epi8(c0, lf), _mm256_cmpeq_epi8(a0, cr)));
            m1 = _mm256_or_si256(
                _mm256_and_si256(matching_avx2(a1, p.first), matching_avx2(b1, p.second)),
                _mm256_andnot_si256(_mm256_cmpeq_epi8(c1, lf), _mm256_cmpeq_epi8(a1, cr)));
        } else {
            m0 = matching_avx2(a0, p.first);
            m1 = matching_avx2(a1, p.first);
        }
        if (_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1)))
            continue;
        const auto low = static_cast<uint32_t>(_mm256_movemask_epi8(m0));
        if (low != 0)
            return j + static_cast<size_t>(__builtin_ctz(low));
        const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(m1));
        return j + step + static_cast<size_t>(__builtin_ctz(high));
    }
    return find_portable(p, text, j < length ? j : length, length, length);
}

#endif

} // namespace

void plan_needle(needle_plan& plan, const char* needle, const char* sample, size_t sample_length)
{
    plan = needle_plan{};
    size_t n = std::strlen(needle);
    if (n >= needle_max)
        n = needle_max - 1;
    for (size_t i = 0; i < n; ++i)
        plan.text[i] = static_cast<char>(fold(static_cast<uint8_t>(needle[i])));
    plan.length = n;
    if (n == 0)
        return;

    size_t count[256] = {};
    for (size_t i = 0; i < sample_length; ++i)
        ++count[fold(static_cast<uint8_t>(sample[i]))];
    const auto rarity = [&](size_t i) { return count[static_cast<uint8_t>(plan.text[i])]; };
    size_t first = 0;
    for (size_t i = 1; i < n; ++i)
        if (rarity(i) < rarity(first))
            first = i;
    plan.first = plan.second = static_cast<uint8_t>(plan.text[first]);
    if (n == 1 || rarity(first) * alone_rarity <= sample_length)
        return;
    size_t second = first == 0 ? 1 : 0;
    for (size_t i = 0; i < n; ++i)
        if (i != first && rarity(i) < rarity(second))
            second = i;
    plan.pair = true;
    plan.first_at = first;
    plan.second_at = second;
    plan.second = static_cast<uint8_t>(plan.text[second]);
}

bool scan_path_available(scan_path path)
{
    switch (path) {
    case scan_path::portable:
        return true;
#if defined(NEEDLE_SCAN_X86)
    case scan_path::sse2:
        __builtin_cpu_init(); // may run before the runtime's own constructors have
        return __builtin_cpu_supports("sse2");
    case scan_path::avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
    case scan_path::sse2:
    case scan_path::avx2:
        return false;
#endif
    }
    return false;
}

scan_path best_scan_path()
{
    if (scan_path_available(scan_path::avx2))
        return scan_path::avx2;
    if (scan_path_available(scan_path::sse2))
        return scan_path::sse2;
    return scan_path::portable;
}

size_t find_candidate(const needle_plan& plan, const char* text, size_t length, scan_path path)
{
    switch (path) {
#if defined(NEEDLE_SCAN_X86)
    case scan_path::avx2:
        return plan.pair ? find_avx2<true>(plan, text, length)
                         : find_avx2<false>(plan, text, length);
    case scan_path::sse2:
        return plan.pair ? find_sse2<true>(plan, text, length)
                         : find_sse2<false>(plan, text, length);
#else
    case scan_path::avx2:
    case scan_path::sse2:
#endif
    case scan_path::portable:
        break;
    }
    return find_portable(plan, text, 0, length, length);
}

} // namespace vok
