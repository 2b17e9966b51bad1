// Drawing. Windows draw into a render target on WM_PAINT (wParam is the
// IRenderTarget*). The only target here is a picture in memory, which tests
// read back; the program itself draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace SOUI {

struct IRenderTarget {
    virtual ~IRenderTarget() = default;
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
