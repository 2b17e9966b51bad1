// Runs of fully transparent or fully opaque pixels in an RGBA8 row, found a
// word at a time so that compositing copies or skips them whole and blends
// only the pixels of partial alpha.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SOUI {

// Number of leading pixels of s[0..n) whose alpha is `alpha` (0 or 255).
// RGBA8 in memory puts alpha in the top byte of each little-endian 32-bit
// pixel. Every frame of an animation is scanned whole when it is drawn, so
// long runs are tested 16 pixels at a time with SSE2 where the processor has
// it, then two pixels to a 64-bit word, then one by one up to the first
// pixel that differs.
inline int RunOfAlpha(const uint8_t* s, int n, uint8_t alpha) {
    int x = 0;
#if defined(__SSE2__)
    {
        const __m128i mask = _mm_set1_epi32(static_cast<int>(0xff000000u));
        const __m128i want = alpha ? mask : _mm_setzero_si128();
        while (x + 16 <= n) {
            const __m128i* p = reinterpret_cast<const __m128i*>(s + size_t(x) * 4);
            const __m128i a = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p), mask), want);
            const __m128i b = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p + 1), mask), want);
            const __m128i c = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p + 2), mask), want);
            const __m128i d = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p + 3), mask), want);
            if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d))) != 0xffff) {
                break;
            }
            x += 16;
        }
    }
#endif
    const uint64_t mask = 0xff000000ff000000ull;
    const uint64_t want = alpha ? mask : 0;
    while (x + 2 <= n) {
        uint64_t w;
        memcpy(&w, s + size_t(x) * 4, sizeof(w));
        if ((w & mask) != want) {
            break;
        }
        x += 2;
    }
    while (x < n && s[size_t(x) * 4 + 3] == alpha) {
        ++x;
    }
    return x;
}

// ceil(2^40 / (255 * a)) for a in 1..255.
constexpr std::array<uint64_t, 256> MakeReciprocals255() {
    std::array<uint64_t, 256> t{};
    for (uint64_t a = 1; a < 256; ++a) {
        t[a] = ((uint64_t(1) << 40) + 255 * a - 1) / (255 * a);
    }
    return t;
}
inline constexpr std::array<uint64_t, 256> kReciprocals255 = MakeReciprocals255();

// n / (255 * a), rounded down, for n < 2^24 and a in 1..255, exactly as the
// division would give it: with m = ceil(2^40 / d) = (2^40 + e) / d, e < d <
// 2^16, the error n * e / 2^40 stays below 1 and so below the gap to the next
// multiple of d.
inline uint32_t DivBy255Times(uint32_t n, uint32_t a) {
    return static_cast<uint32_t>((uint64_t(n) * kReciprocals255[a]) >> 40);
}

}  // namespace SOUI
