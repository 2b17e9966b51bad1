// An icon picture; the icon handle is kept, not drawn.
#pragma once

#include "SWindow.h"

namespace SOUI {

class SIconWnd : public SWindow {
    SOUI_CLASS_NAME(SIconWnd, SWindow, L"icon")
public:
    void SetIcon(HICON hIcon) { m_hIcon = hIcon; }
    HICON GetIcon() const { return m_hIcon; }

private:
    HICON m_hIcon = nullptr;
};

}  // namespace SOUI
