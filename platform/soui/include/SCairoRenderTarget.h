// The render target of a window shown on the display: cairo over the
// window's picture (or a picture of its own), text through Pango.
#pragma once

#include "IRenderTarget.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace SOUI {

class SCairoRenderTarget : public IRenderTarget {
public:
    // Over existing pixels (cairo's ARGB32, premultiplied), not owned.
    SCairoRenderTarget(uint8_t* pixels, int width, int height, int stride);
    // A picture of its own, transparent.
    SCairoRenderTarget(int width, int height);
    ~SCairoRenderTarget() override;
    SCairoRenderTarget(const SCairoRenderTarget&) = delete;
    SCairoRenderTarget& operator=(const SCairoRenderTarget&) = delete;

    void DrawBitmapEx(const RECT& rcDst, const uint8_t* rgba, int width, int height, BYTE byAlpha,
                      bool bHighQuality) override;
    void FillSolidRect(const RECT& rc, uint32_t argb) override;
    void DrawRectangle(const RECT& rc, uint32_t argb, int width) override;
    void FillSolidRoundRect(const RECT& rc, int radius, uint32_t argb) override;
    void DrawRoundRect(const RECT& rc, int radius, uint32_t argb, int width) override;
    void DrawLine(POINT from, POINT to, uint32_t argb, int width) override;
    void DrawText(const wchar_t* text, const RECT& rc, UINT format, uint32_t argb,
                  const SFontDesc& font) override;
    void PushClipRect(const RECT& rc) override;
    void PopClip() override;
    void DrawBitmap9Patch(const RECT& rcDst, const uint8_t* rgba, int width, int height, const RECT& margins,
                          BYTE byAlpha) override;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    cairo_t* GetCairo() const { return m_cr; }
    // The pixel at (x, y) as 0xAARRGGBB, straight alpha (0 outside).
    uint32_t PixelAt(int x, int y);

private:
    void _SetColor(uint32_t argb);
    void _RoundPath(const RECT& rc, double inset, int radius);
    void _DrawPart(const uint8_t* rgba, int width, int height, const RECT& src, const RECT& dst,
                   BYTE byAlpha);

    int m_width = 0;
    int m_height = 0;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    int m_clipDepth = 0;
};

}  // namespace SOUI
