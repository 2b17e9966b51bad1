#include "CSouiRealWndHandler.h"

#include "CRect.h"
#include "CefWnd.h"
#include "PluginHeader.h"
#include "SHostWnd.h"
#include "SRealWnd.h"

namespace SOUI {

namespace {

const wchar_t kVideoPreview[] = L"CRealWndDlg_VIDEOPREVIEW";
const wchar_t kCefWebPage[] = L"cefWebPage";
const wchar_t kWndPlay[] = L"kestrinwndplay";
const wchar_t kPopupBrowser[] = L"popupbrowserex";
const wchar_t kPluginPage[] = L"pluginPage";

HWND ContainerHost(SRealWnd* pRealWnd) {
    ISwndContainer* container = pRealWnd->GetContainer();
    return container ? container->GetHostHwnd() : nullptr;
}

bool IsBrowser(const SStringW& wndClass) {
    return wndClass == kCefWebPage || wndClass == kWndPlay || wndClass == kPopupBrowser;
}

}  // namespace

HWND CSouiRealWndHandler::OnRealWndCreate(SRealWnd* pRealWnd) {
    const SStringW& wndClass = pRealWnd->GetRealWndParam().m_strClassName;
    HWND hHost = ContainerHost(pRealWnd);
    if (wndClass == kVideoPreview) {
        auto* preview = new SHostWnd(L"LAYOUT:PAGE_LIVEVIDEO");
        if (!preview->Create(hHost, WS_VISIBLE, 0, 0, 0, 0, 0)) {
            delete preview;
            return nullptr;
        }
        pRealWnd->SetData(preview);
        return preview->m_hWnd;
    }
    if (IsBrowser(wndClass)) {
        DWORD style = wndClass == kWndPlay ? (WS_POPUP | WS_VISIBLE) : (WS_CHILD | WS_VISIBLE);
        auto* page = new KESTRIN::CefWnd(nullptr);
        if (!page->Create(hHost, style, 0, 0, 0, 0, 0)) {
            delete page;
            return nullptr;
        }
        pRealWnd->SetData(page);
        return page->m_hWnd;
    }
    if (wndClass == kPluginPage) {
        auto* plugin = reinterpret_cast<PluginHeader*>(pRealWnd->GetUserData());
        if (!plugin) {
            return nullptr;
        }
        plugin->AttachWindow(hHost, CRect(0, 0, 1, 1));
        return plugin->GetPluginWnd();
    }
    return nullptr;
}

void CSouiRealWndHandler::OnRealWndDestroy(SRealWnd* pRealWnd) {
    const SStringW& wndClass = pRealWnd->GetRealWndParam().m_strClassName;
    if (wndClass == kVideoPreview) {
        if (auto* preview = static_cast<SHostWnd*>(pRealWnd->GetData())) {
            pRealWnd->SetData(nullptr);
            preview->DestroyWindow();
            delete preview;
        }
    } else if (IsBrowser(wndClass)) {
        if (auto* page = static_cast<KESTRIN::CefWnd*>(pRealWnd->GetData())) {
            pRealWnd->SetData(nullptr);
            page->DestroyWindow();
            delete page;
        }
    } else if (wndClass == kPluginPage) {
        if (auto* plugin = reinterpret_cast<PluginHeader*>(pRealWnd->GetUserData())) {
            plugin->Close();
        }
    }
}

BOOL CSouiRealWndHandler::OnRealWndInit(SRealWnd* /*pRealWnd*/) {
    return FALSE;
}

BOOL CSouiRealWndHandler::OnRealWndSize(SRealWnd* /*pRealWnd*/) {
    return FALSE;
}

}  // namespace SOUI
