// Runs of fully transparent or fully opaque pixels in an RGBA8 row, found a
// word at a time so that compositing copies or skips them whole and blends
// only the pixels of partial alpha.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace SOUI {

// Number of leading pixels of s[0..n) whose alpha is `alpha` (0 or 255).
// Two pixels are tested to a 64-bit word: RGBA8 in memory puts alpha in the
// top byte of each little-endian 32-bit half.
inline int RunOfAlpha(const uint8_t* s, int n, uint8_t alpha) {
    const uint64_t mask = 0xff000000ff000000ull;
    const uint64_t want = alpha ? mask : 0;
    int x = 0;
    while (x + 8 <= n) {
        uint64_t w[4];
        memcpy(w, s + size_t(x) * 4, sizeof(w));
        if (((w[0] & mask) ^ want) | ((w[1] & mask) ^ want) | ((w[2] & mask) ^ want) |
            ((w[3] & mask) ^ want)) {
            break;
        }
        x += 8;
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
