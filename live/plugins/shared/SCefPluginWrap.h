// A web page in an embedded browser inside the tab. Pages with the same
// webId share one browser window: showing one loads its own address into it
// unless that address is already showing.
#pragma once

#include <string>

#include "CPluginTabPage.h"

namespace SOUI {
class SRealWnd;
}

namespace KESTRIN {

class CefWnd;

class SCefPluginWrap : public virtual CPluginTabPage {
public:
    SCefPluginWrap(CefWnd* cefWnd, SOUI::SRealWnd* realWnd, const std::wstring& url, int isDefault,
                   int shared);
    ~SCefPluginWrap() override = default;

    int GetPageType() override { return 0; }
    void OpenPlugins() override;
    void LoadPage() override;
    void ReloadPage() override;
    void SendCommand(const wchar_t* text) override;
    HWND GetHwnd() override;
    int Show(int show) override;

    // Set on an older page whose browser a newer page took over.
    void SetWndShared(int shared) { m_nShared = shared; }
    int IsWndShared() const { return m_nShared; }
    CefWnd* GetCefWnd() const { return m_pCefWnd; }
    SOUI::SRealWnd* GetRealWnd() const { return m_pRealWnd; }
    const std::wstring& GetUrl() const { return m_strUrl; }

protected:
    // Loads the page's address unless the browser has loaded (or is loading)
    // something and force is 0, or has loaded exactly this address.
    void LoadIfNeeded(int force);
    // Only absolute http and https addresses are loaded.
    bool _LoadUrl();

    CefWnd* m_pCefWnd;           // belongs to the window tree
    SOUI::SRealWnd* m_pRealWnd;  // belongs to the window tree
    int m_nIsDefault;
    int m_nShared;
    std::wstring m_strUrl;
};

}  // namespace KESTRIN
