// Drawing. Windows draw into a render target on WM_PAINT (wParam is the
// IRenderTarget*). Two targets: a picture in memory that tests read back
// (pictures only), and the cairo target of a window shown on the display
// (SCairoRenderTarget), which draws everything below. Colours are
// 0xAARRGGBB with straight alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#ifndef DT_LEFT
#define DT_LEFT 0x0000u
#define DT_CENTER 0x0001u
#define DT_RIGHT 0x0002u
#define DT_VCENTER 0x0004u
#define DT_BOTTOM 0x0008u
#define DT_WORDBREAK 0x0010u
#define DT_SINGLELINE 0x0020u
#define DT_END_ELLIPSIS 0x8000u
#endif

namespace SOUI {

// A font as the "font" attribute names it ("face:...,size:14,bold:1").
struct SFontDesc {
    std::wstring face;  // empty: the application's default
    int size = 12;      // pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct IRenderTarget {
    virtual ~IRenderTarget() = default;
    // What only a target on the display draws; the memory target keeps
    // pictures only, so these do nothing there.
    virtual void FillSolidRect(const RECT& /*rc*/, uint32_t /*argb*/) {}
    virtual void DrawRectangle(const RECT& /*rc*/, uint32_t /*argb*/, int /*width*/) {}
    virtual void FillSolidRoundRect(const RECT& /*rc*/, int /*radius*/, uint32_t /*argb*/) {}
    virtual void DrawRoundRect(const RECT& /*rc*/, int /*radius*/, uint32_t /*argb*/, int /*width*/) {}
    virtual void DrawLine(POINT /*from*/, POINT /*to*/, uint32_t /*argb*/, int /*width*/) {}
    // Text laid out in the rectangle by the DT_ flags (a lone surrogate
    // shows as the replacement character).
    virtual void DrawText(const wchar_t* /*text*/, const RECT& /*rc*/, UINT /*format*/, uint32_t /*argb*/,
                          const SFontDesc& /*font*/) {}
    // Draws only inside the rectangle (and the clips before it) until PopClip.
    virtual void PushClipRect(const RECT& /*rc*/) {}
    virtual void PopClip() {}
    // A picture stretched by its nine parts: the corners keep their size,
    // the edges stretch one way, the middle both (margins in source pixels).
    virtual void DrawBitmap9Patch(const RECT& rcDst, const uint8_t* rgba, int width, int height,
                                  const RECT& /*margins*/, BYTE byAlpha) {
        DrawBitmapEx(rcDst, rgba, width, height, byAlpha, true);
    }
    // Draws an RGBA8 picture (straight alpha, rows top-down) scaled into the
    // destination rectangle, over what is there, at the given opacity. High
    // quality scales bilinearly, otherwise by the nearest pixel.
    virtual void DrawBitmapEx(const RECT& rcDst, const uint8_t* rgba, int width, int height, BYTE byAlpha,
                              bool bHighQuality) = 0;
};

class SMemRenderTarget : public IRenderTarget {
public:
    SMemRenderTarget(int width, int height);
    void DrawBitmapEx(const RECT& rcDst, const uint8_t* rgba, int width, int height, BYTE byAlpha,
                      bool bHighQuality) override;
    // Transparent black everywhere.
    void Clear();
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // RGBA8, straight alpha, width*height*4.
    const std::vector<uint8_t>& GetPixels() const { return m_pixels; }

private:
    int m_width, m_height;
    std::vector<uint8_t> m_pixels;
};

}  // namespace SOUI

// void func(SOUI::IRenderTarget* pRT): WM_PAINT of a headless window.
#define MSG_WM_PAINT_EX(func) \
    KES_MSG_HANDLER(WM_PAINT, (func(reinterpret_cast<SOUI::IRenderTarget*>(wParam)), lResult = 0))

// void func(BOOL bShow, UINT nStatus): the window's visibility on screen changed.
#define MSG_WM_SHOWWINDOW(func) \
    KES_MSG_HANDLER(WM_SHOWWINDOW, (func(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)), lResult = 0))
