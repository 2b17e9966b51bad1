// A picture from a skin (attribute "skin"), or a bitmap set by the program.
#pragma once

#include "IBitmap.h"
#include "IRenderTarget.h"
#include "SAutoRefPtr.h"
#include "SWindow.h"

namespace SOUI {

enum FilterLevel {
    kUndef_FilterLevel = -1,
    kNone_FilterLevel = 0,
    kLow_FilterLevel,
    kMedium_FilterLevel,
    kHigh_FilterLevel
};

class SImageWnd : public SWindow {
    SOUI_CLASS_NAME(SImageWnd, SWindow, L"img")
public:
    void SetSkin(const wchar_t* skinName) { SetAttribute(L"skin", skinName); }
    SStringW GetSkinName() const { return GetAttribute(L"skin"); }

    // Shows the bitmap (the window keeps a reference; null shows nothing)
    // scaled into the window: smoothly from the medium level on, otherwise
    // by the nearest pixel.
    BOOL SetImage(IBitmap* pBitmap, FilterLevel fl = kNone_FilterLevel) {
        m_pImg = pBitmap;
        m_fl = fl;
        Invalidate();
        return TRUE;
    }
    IBitmap* GetImage() { return m_pImg; }
    FilterLevel GetFilterLevel() const { return m_fl; }

    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override {
        if (uMsg == WM_PAINT && m_pImg && m_pImg->GetPixelBits() && wParam) {
            CRect rc = GetWindowRect();
            reinterpret_cast<IRenderTarget*>(wParam)->DrawBitmapEx(rc, m_pImg->GetPixelBits(),
                                                                   m_pImg->Width(), m_pImg->Height(), 0xFF,
                                                                   m_fl >= kMedium_FilterLevel);
            lResult = 0;
            return TRUE;
        }
        return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
    }

private:
    SAutoRefPtr<IBitmap> m_pImg;
    FilterLevel m_fl = kNone_FilterLevel;
};

}  // namespace SOUI
