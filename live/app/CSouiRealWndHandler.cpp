/*
 * Supplies the native windows behind SOUI's real-window elements and takes them down again,
 * choosing by the element's class name. Ownership follows the slot: a window made here is kept
 * with SetData and deleted in OnRealWndDestroy, while an object that arrives through the user data
 * is never deleted here. An element with an unknown class name gets a null handle.
 */
#include "CSouiRealWndHandler.h"

#include "CefWnd.h"
#include "CRect.h"
#include "PluginHeader.h"
#include "SRealWnd.h"
#include "SVideoRenderWnd.h"

namespace SOUI {

namespace {

// Creation and destruction both branch on these names, so a new name needs a branch in each.
const wchar_t kLiveVideo[] = L"CRealWndDlg_LIVEVIDEO";
const wchar_t kCefWebPage[] = L"cefWebPage";
const wchar_t kPopupBrowser[] = L"popupbrowserex";
const wchar_t kPluginPage[] = L"pluginPage";

HWND ContainerHost(SRealWnd* pRealWnd) {
    ISwndContainer* container = pRealWnd->GetContainer();
    return container ? container->GetHostHwnd() : nullptr;
}

}  // namespace

HWND CSouiRealWndHandler::OnRealWndCreate(SRealWnd* pRealWnd) {
    const SStringW& wndClass = pRealWnd->GetRealWndParam().m_strClassName;
    HWND hHost = ContainerHost(pRealWnd);
    if (wndClass == kLiveVideo) {
        if (pRealWnd->GetUserData() == 0) {
            auto* render = new SVideoRenderWnd();
            if (!render->Create(hHost, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0)) {
                delete render;  // no window: nothing to keep
                return nullptr;
            }
            // Sent rather than posted, so the window has handled it before its handle goes back to
            // SOUI.
            render->SendMessage(WM_INITDIALOG, 0, 0);
            pRealWnd->SetData(render);
            return render->m_hWnd;
        }
        // The render window of the popped-out video: moved here, not owned.
        auto* render = reinterpret_cast<SVideoRenderWnd*>(pRealWnd->GetUserData());
        ::SetParent(render->m_hWnd, hHost);
        return render->m_hWnd;
    }
    if (wndClass == kCefWebPage || wndClass == kPopupBrowser) {
        auto* page = new KESTRIN::CefWnd(nullptr);
        if (!page->Create(hHost, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0)) {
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
        // The plug-in page gives the window its real size afterwards.
        plugin->AttachWindow(hHost, CRect(0, 0, 1, 1));
        return plugin->GetPluginWnd();
    }
    return nullptr;
}

void CSouiRealWndHandler::OnRealWndDestroy(SRealWnd* pRealWnd) {
    const SStringW& wndClass = pRealWnd->GetRealWndParam().m_strClassName;
    if (wndClass == kLiveVideo) {
        // Null when the render window came in through the user data: creation stored nothing, so
        // that window is left alone.
        if (auto* render = static_cast<SVideoRenderWnd*>(pRealWnd->GetData())) {
            // Cleared first, so that a nested call during DestroyWindow finds nothing to delete a
            // second time.
            pRealWnd->SetData(nullptr);
            render->DestroyWindow();
            delete render;
        }
    } else if (wndClass == kCefWebPage || wndClass == kPopupBrowser) {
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

// TRUE tells SOUI that the position is dealt with, as the plug-in page sizes its own window. FALSE
// leaves the move to SOUI, which the windows created with an empty rectangle need.
BOOL CSouiRealWndHandler::OnRealWndPosition(SRealWnd* pRealWnd, const CRect& /*rcWnd*/) {
    return pRealWnd->GetRealWndParam().m_strClassName == kPluginPage ? TRUE : FALSE;
}

}  // namespace SOUI
