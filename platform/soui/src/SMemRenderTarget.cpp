/*
 * Composites RGBA bitmaps with straight alpha onto a memory buffer of four bytes per pixel, stored
 * row by row without padding. DrawBitmapEx clips the target rectangle to the buffer, then takes
 * one of two paths. An unscaled draw at full opacity works on runs of pixels, while other draws
 * pick or interpolate a source pixel for each target pixel. Both paths leave partial alpha to
 * Over.
 */
#include "IRenderTarget.h"

#include <algorithm>
#include <cstring>

#include "SRgbaRuns.h"

namespace SOUI {

namespace {

inline uint32_t Div255Target(uint32_t x) {
    // Division by 255 rounded to nearest, for products up to 255 * 255: 38300 (150.2 times 255)
    // gives 150.
    return ((x + 128) * 257) >> 16;
}

// Straight-alpha source over destination.
inline void Over(uint8_t* dst, const uint8_t* src, uint32_t opacity) {
    const uint32_t sa = opacity == 255 ? src[3] : Div255Target(src[3] * opacity);
    if (sa == 0) {
        return;
    }
    const uint32_t da = dst[3];
    // With an opaque source or an empty destination nothing of the old colour remains, so the
    // source colour is taken as it is.
    if (sa == 255 || da == 0) {
        memcpy(dst, src, 3);
        dst[3] = static_cast<uint8_t>(sa);
        return;
    }
    // An opaque destination stays opaque, so its alpha byte is left alone and no division by the
    // result's alpha is needed. With sa 128, 200 over 100 gives 150.
    if (da == 255) {
        for (int k = 0; k < 3; ++k) {
            dst[k] = static_cast<uint8_t>(Div255Target(sa * src[k] + (255 - sa) * dst[k]));
        }
        return;
    }
    // Alpha of the union: 128 over 128 gives 128 + 64 = 192. Colours are weighted by their share
    // of it and divided by it again, as the buffer holds straight alpha. The weighted sum is at
    // most 255 * 255 * 255, which fits in 32 bits.
    const uint32_t oa = sa + Div255Target((255 - sa) * da);
    for (int k = 0; k < 3; ++k) {
        uint32_t v = DivBy255Times(255 * sa * src[k] + (255 - sa) * da * dst[k], oa);
        // oa is rounded, so the quotient can land just above 255 and would wrap in a byte.
        dst[k] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    dst[3] = static_cast<uint8_t>(oa);
}

}  // namespace

SMemRenderTarget::SMemRenderTarget(int width, int height)
    : m_width(std::max(0, width)),
      m_height(std::max(0, height)),
      m_pixels(size_t(m_width) * m_height * 4, 0) {}

void SMemRenderTarget::Clear() {
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
}

void SMemRenderTarget::DrawBitmapEx(const RECT& rcDst, const uint8_t* rgba, int width, int height,
                                    BYTE byAlpha, bool bHighQuality) {
    const int dw = rcDst.right - rcDst.left, dh = rcDst.bottom - rcDst.top;
    if (!rgba || width <= 0 || height <= 0 || dw <= 0 || dh <= 0 || byAlpha == 0) {
        return;
    }
    const int x0 = std::max<int>(0, rcDst.left), x1 = std::min<int>(m_width, rcDst.right);
    const int y0 = std::max<int>(0, rcDst.top), y1 = std::min<int>(m_height, rcDst.bottom);
    const bool same = dw == width && dh == height;
    if (same && byAlpha == 255) {
        // Unscaled and opaque: runs of opaque pixels are copied, runs of
        // transparent ones skipped; only partial alpha is blended.
        const int n = x1 - x0;
        // Pixels of partial alpha often come in runs of the same colour over
        // the same background (flat or slowly changing translucent areas):
        // the last blend's result is reused for them. A source pixel of
        // alpha 0 never gets here, so the first one always blends.
        uint32_t lastSrc = 0, lastDst = 0, lastOut = 0;
        for (int y = y0; y < y1 && n > 0; ++y) {
            uint8_t* d = m_pixels.data() + (size_t(y) * m_width + x0) * 4;
            const uint8_t* s = rgba + (size_t(y - rcDst.top) * width + (x0 - rcDst.left)) * 4;
            int x = 0;
            while (x < n) {
                const uint8_t a = s[x * 4 + 3];
                if (a == 255) {
                    // The pixel at x is already known to match, so counting starts at the next one
                    // and x moves on by at least 1.
                    const int e = x + 1 + RunOfAlpha(s + (x + 1) * 4, n - x - 1, 255);
                    memcpy(d + x * 4, s + x * 4, size_t(e - x) * 4);
                    x = e;
                } else if (a == 0) {
                    x += 1 + RunOfAlpha(s + (x + 1) * 4, n - x - 1, 0);
                } else {
                    uint32_t sp, dp;
                    memcpy(&sp, s + x * 4, 4);
                    memcpy(&dp, d + x * 4, 4);
                    // At full opacity the result of Over depends on these two pixels alone, so an
                    // equal pair can take the stored result.
                    if (sp == lastSrc && dp == lastDst) {
                        memcpy(d + x * 4, &lastOut, 4);
                    } else {
                        Over(d + x * 4, s + x * 4, 255);
                        lastSrc = sp;
                        lastDst = dp;
                        memcpy(&lastOut, d + x * 4, 4);
                    }
                    ++x;
                }
            }
        }
        return;
    }
    uint8_t px[4];
    for (int y = y0; y < y1; ++y) {
        uint8_t* dst = m_pixels.data() + (size_t(y) * m_width + x0) * 4;
        for (int x = x0; x < x1; ++x, dst += 4) {
            const uint8_t* src;
            if (same) {
                src = rgba + (size_t(y - rcDst.top) * width + (x - rcDst.left)) * 4;
            } else if (!bHighQuality) {
                // Offsets are taken from the unclipped rectangle, so clipping does not shift the
                // picture. For width 4 drawn at 8, offsets 0 to 7 read columns 0,0,1,1,2,2,3,3.
                const int sx = int(int64_t(x - rcDst.left) * width / dw);
                const int sy = int(int64_t(y - rcDst.top) * height / dh);
                src = rgba + (size_t(sy) * width + sx) * 4;
            } else {
                // Bilinear, centres of pixels aligned, weights in 1/256.
                const int64_t fx =
                    std::max<int64_t>(0, ((2 * int64_t(x - rcDst.left) + 1) * width * 128) / dw - 128);
                const int64_t fy =
                    std::max<int64_t>(0, ((2 * int64_t(y - rcDst.top) + 1) * height * 128) / dh - 128);
                const int sx = std::min<int>(width - 1, int(fx >> 8)),
                          sy = std::min<int>(height - 1, int(fy >> 8));
                const int sx1 = std::min(width - 1, sx + 1), sy1 = std::min(height - 1, sy + 1);
                const uint32_t wx = uint32_t(fx & 255), wy = uint32_t(fy & 255);
                const uint8_t* p00 = rgba + (size_t(sy) * width + sx) * 4;
                const uint8_t* p01 = rgba + (size_t(sy) * width + sx1) * 4;
                const uint8_t* p10 = rgba + (size_t(sy1) * width + sx) * 4;
                const uint8_t* p11 = rgba + (size_t(sy1) * width + sx1) * 4;
                for (int k = 0; k < 4; ++k) {
                    uint32_t top = p00[k] * (256 - wx) + p01[k] * wx;
                    uint32_t bottom = p10[k] * (256 - wx) + p11[k] * wx;
                    // The four weights add up to 65536, so the shift restores the byte range and
                    // 32768 rounds to nearest.
                    px[k] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
                }
                src = px;
            }
            Over(dst, src, byAlpha);
        }
    }
}

}  // namespace SOUI
