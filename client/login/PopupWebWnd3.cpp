/*
 * Hosts one browser control in a pop-up and turns the page's notifications into messages for the
 * owner window. The browser is made while WM_INITDIALOG is handled, so address and owner have to
 * be set earlier; from then on OnWebCommand sorts the notifications by name. The close button and
 * the page's wish to return to the login both end in Close, which hides the window and leaves its
 * deletion to the owner.
 */
#include "PopupWebWnd3.h"

#include "CefWnd.h"
#include "CefWndEvents.h"
#include "InProcessMessages.h"
#include "Loglane.h"
#include "SRealWnd.h"

PopupWebWnd3::PopupWebWnd3() : SOUI::SHostWnd(L"LAYOUT:XML_POPUPBROWSER_RESET_PASSWORD") {}

PopupWebWnd3::~PopupWebWnd3() {
    m_browserWnd = nullptr;
}

BOOL PopupWebWnd3::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                        DWORD dwMsgMapID) {
    // Answered ahead of the base class, which does not get to see WM_INITDIALOG.
    if (uMsg == WM_INITDIALOG) {
        lResult = OnInitDialog(reinterpret_cast<HWND>(wParam), lParam);
        return TRUE;
    }
    return SOUI::SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL PopupWebWnd3::_HandleEvent(SOUI::EventArgs* pEvt) {
    if (pEvt->GetID() == SOUI::EVT_CMD && pEvt->nameFrom != nullptr &&
        wcscmp(pEvt->nameFrom, L"btn_close") == 0) {
        pEvt->bubbleUp = false;
        Close();
        return TRUE;
    }
    return SOUI::SHostWnd::_HandleEvent(pEvt);
}

BOOL PopupWebWnd3::OnInitDialog(HWND /*wndFocus*/, LPARAM /*lInitParam*/) {
    if (SOUI::SWindow* container = FindChildByName(L"webcontainer")) {
        SOUI::SWindow* made = container->CreateChildren(
            L"<realwnd pos =\"0,0,-0,-0\" name = \"popkeswindow\" wndclass=\"popupbrowserex\"/>");
        // The cast gives null both when nothing was made and when another control type came back,
        // so either case ends in the error log below.
        if (auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(made)) {
            m_browserWnd = static_cast<KESTRIN::CefWnd*>(real->GetData());
        }
    }
    if (m_browserWnd == nullptr) {
        Loglane::ErrorLog("PopupWebWnd3::OnInitDialog: no browser window");
    } else {
        m_browserWnd->GetEventSet()->subscribeEvent(
            KESTRIN::EVT_WEBVIEW_NOTIFY,
            SOUI::SlotFunctor([this](SOUI::EventArgs* e) { return OnWebCommand(e); }));
        // Loaded after the subscription, so that notifications of the first page already reach
        // OnWebCommand.
        if (!m_url.empty()) {
            m_browserWnd->LoadUrl(SOUI::SStringW(m_url.c_str()));
        }
    }
    SetForegroundWindow(m_hWnd);
    return 0;
}

bool PopupWebWnd3::OnWebCommand(SOUI::EventArgs* pEvt) {
    auto* notify = SOUI::sobj_cast<KESTRIN::EventWebViewNotify>(pEvt);
    if (notify == nullptr) {
        return true;
    }
    std::wstring name = notify->name.c_str();
    if (name == L"ClientCloseCamera") {
        // No camera is open here; the page still hears that it is closed.
        if (m_browserWnd != nullptr) {
            m_browserWnd->ExecuteJavaScript(
                L"ListenClientCmd('{\"msg\":\"ClientCameraClosed\", \"data\":{}}')");
        }
    } else if (name == L"NotifyError") {
        _PostText<1064>(notify->data.c_str());
    } else if (name == L"NotifyExcitation") {
        _PostText<1206>(notify->data.c_str());
    } else if (name == L"ClientGoToLogin") {
        Close();
    }
    return true;
}

void PopupWebWnd3::Close() {
    ShowWindow(SW_HIDE);
    // The owner deletes the window on 1065: it hears of it once, however
    // often the page asks.
    if (m_owner == nullptr || m_closeReported) {
        return;
    }
    // The flag follows the result of the post: when posting fails it stays false and a later Close
    // tries again.
    m_closeReported = KESTRIN::PostClosedWindow(m_owner, this) != FALSE;
}
