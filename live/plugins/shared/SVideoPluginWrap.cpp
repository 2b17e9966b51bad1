#include "SVideoPluginWrap.h"

#include "SRealWnd.h"

namespace KESTRIN {

SVideoPluginWrap::SVideoPluginWrap(SOUI::SRealWnd* realWnd)
    : m_pRealWnd(realWnd), m_pRenderWnd(realWnd != nullptr ? realWnd->GetData() : nullptr) {}

HWND SVideoPluginWrap::GetHwnd() {
    // The real window's native window is the render window.
    return m_pRealWnd != nullptr ? m_pRealWnd->GetRealHwnd() : nullptr;
}

int SVideoPluginWrap::Show(int show) {
    if (m_pRealWnd != nullptr) {
        m_pRealWnd->SetVisible(show != 0 ? TRUE : FALSE, TRUE);
    }
    return 1;
}

}  // namespace KESTRIN
