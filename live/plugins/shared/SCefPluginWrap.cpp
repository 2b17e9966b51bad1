#include "SCefPluginWrap.h"

#include "CDefaultBrowser.h"
#include "CefWnd.h"
#include "Loglane.h"
#include "SRealWnd.h"
#include "StringHelper.h"

namespace KESTRIN {

namespace {
const wchar_t kHideScript[] = L"ListenClientCmd('{\"msg\":\"ClientHideCurrentWebPage\", \"data\":{}}')";
}

SCefPluginWrap::SCefPluginWrap(CefWnd* cefWnd, SOUI::SRealWnd* realWnd, const std::wstring& url,
                               int isDefault, int shared)
    : m_pCefWnd(cefWnd), m_pRealWnd(realWnd), m_nIsDefault(isDefault), m_nShared(shared), m_strUrl(url) {}

void SCefPluginWrap::OpenPlugins() {
    CPluginTabPage::OpenPlugins();
    if (m_nIsDefault != 0) {
        LoadIfNeeded(0);
    }
}

void SCefPluginWrap::LoadPage() {
    LoadIfNeeded(0);
}

void SCefPluginWrap::ReloadPage() {
    _LoadUrl();
}

void SCefPluginWrap::SendCommand(const wchar_t* text) {
    if (m_pCefWnd != nullptr && text != nullptr) {
        m_pCefWnd->ExecuteJavaScript(text);
    }
}

HWND SCefPluginWrap::GetHwnd() {
    return m_pCefWnd != nullptr ? m_pCefWnd->m_hWnd : nullptr;
}

int SCefPluginWrap::Show(int show) {
    if (show != 0) {
        if (m_pRealWnd != nullptr) {
            m_pRealWnd->SetVisible(TRUE, TRUE);
        }
        if (m_pCefWnd != nullptr && m_pCefWnd->IsWindow()) {
            ::SendMessageW(m_pCefWnd->m_hWnd, WM_SETFOCUS, 0, 0);
        }
        LoadIfNeeded(m_nShared);
        return 1;
    }
    if (m_pRealWnd == nullptr || !m_pRealWnd->IsVisible()) {
        return 1;
    }
    if (m_pCefWnd != nullptr) {
        m_pCefWnd->ExecuteJavaScript(kHideScript);
        if (m_pCefWnd->IsWindow()) {
            ::SendMessageW(m_pCefWnd->m_hWnd, WM_KILLFOCUS, 0, 0);
        }
    }
    m_pRealWnd->SetVisible(FALSE, TRUE);
    return 1;
}

void SCefPluginWrap::LoadIfNeeded(int force) {
    if (m_pCefWnd == nullptr) {
        return;
    }
    const int state = m_pCefWnd->GetLoadState();
    if (state != 0 && force == 0) {
        return;
    }
    if (state == 2 && std::wstring(m_pCefWnd->GetUrl().c_str()) == m_strUrl) {
        return;
    }
    _LoadUrl();
}

bool SCefPluginWrap::_LoadUrl() {
    if (m_pCefWnd == nullptr) {
        return false;
    }
    if (!CDefaultBrowser::IsOpenableUrl(m_strUrl)) {
        Loglane::ErrorLog("SCefPluginWrap: not an http(s) address, nothing loaded: %s",
                          UnicodeToUtf8(m_strUrl.substr(0, 120)).c_str());
        return false;
    }
    m_pCefWnd->LoadUrl(m_strUrl.c_str());
    return true;
}

}  // namespace KESTRIN
