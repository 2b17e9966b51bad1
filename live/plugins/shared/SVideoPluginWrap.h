// The live video render window as a tab, around a "CRealWndDlg_LIVEVIDEO"
// real window whose handler made (and owns) the render window.
#pragma once

#include "CPluginTabPage.h"

namespace SOUI {
class SRealWnd;
}

namespace KESTRIN {

class SVideoPluginWrap : public virtual CPluginTabPage {
public:
    explicit SVideoPluginWrap(SOUI::SRealWnd* realWnd);
    ~SVideoPluginWrap() override = default;

    int GetPageType() override { return 8; }
    // The render window's handle.
    HWND GetHwnd() override;
    int Show(int show) override;
    SOUI::SRealWnd* GetRealWnd() const { return m_pRealWnd; }
    // The render window object the real window carries.
    void* GetRenderWnd() const { return m_pRenderWnd; }

private:
    SOUI::SRealWnd* m_pRealWnd;
    void* m_pRenderWnd;
};

}  // namespace KESTRIN
