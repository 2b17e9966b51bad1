#include "PopupWebWnd.h"

#include "InProcessMessages.h"
#include "Loglane.h"
#include "PageFunctions.h"
#include "SRealWnd.h"

PopupWebWnd::PopupWebWnd() : SOUI::SHostWnd(L"LAYOUT:XML_POPUPBROWSER") {}

PopupWebWnd::~PopupWebWnd() {
    m_child = nullptr;
    m_titleCtrl = nullptr;
}

BOOL PopupWebWnd::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                       DWORD dwMsgMapID) {
    switch (uMsg) {
        case WM_INITDIALOG:
            lResult = OnInitDialog(reinterpret_cast<HWND>(wParam), lParam);
            return TRUE;
        case WM_MOUSEWHEEL:
            lResult = 0;
            return TRUE;
        default:
            break;
    }
    return SOUI::SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

BOOL PopupWebWnd::_HandleEvent(SOUI::EventArgs* evt) {
    if (evt->GetID() == SOUI::EVT_CMD && evt->nameFrom != nullptr &&
        wcscmp(evt->nameFrom, L"btn_close") == 0) {
        evt->bubbleUp = false;
        OnClose();
        return TRUE;
    }
    return SOUI::SHostWnd::_HandleEvent(evt);
}

BOOL PopupWebWnd::OnInitDialog(HWND, LPARAM) {
    if (SOUI::SWindow* container = FindChildByName(L"webcontainer")) {
        SOUI::SWindow* made = container->CreateChildren(
            L"<realwnd pos=\"0,0,-0,-0\" name=\"popkeswindow\" wndclass=\"popupbrowserex\" />");
        if (auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(made)) {
            m_child = static_cast<KESTRIN::CefWnd*>(real->GetData());
        }
    }
    if (m_child == nullptr)
        Loglane::ErrorLog("PopupWebWnd::OnInitDialog: no page window");

    RECT work{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        SetWindowPos(nullptr, 0, 0, work.right - work.left, work.bottom - work.top,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    CenterWindow(nullptr);

    m_titleCtrl = FindChildByName2<SOUI::SStatic>(L"browtitle");
    if (m_child != nullptr) {
        m_child->GetEventSet()->subscribeEvent(
            KESTRIN::EVT_TITLE_CHANGE,
            SOUI::SlotFunctor([this](SOUI::EventArgs* e) { return OnTitleChange(e); }));
        m_child->GetEventSet()->subscribeEvent(
            KESTRIN::EVT_WEBVIEW_NOTIFY,
            SOUI::SlotFunctor([this](SOUI::EventArgs* e) { return OnWebViewNotify(e); }));
        if (!m_url.empty())
            m_child->LoadUrl(SOUI::SStringW(m_url.c_str()));
    }
    SetForegroundWindow(m_hWnd);
    return 0;
}

bool PopupWebWnd::OnTitleChange(SOUI::EventArgs* evt) {
    auto* title = SOUI::sobj_cast<KESTRIN::EventTitleChange>(evt);
    if (title != nullptr && m_titleCtrl != nullptr)
        m_titleCtrl->SetWindowText(title->title.c_str());
    return false;
}

bool PopupWebWnd::OnWebViewNotify(SOUI::EventArgs* evt) {
    auto* notify = SOUI::sobj_cast<KESTRIN::EventWebViewNotify>(evt);
    if (notify == nullptr)
        return true;
    // Exact names, in their own letter case.
    const KESTRIN::PageFunction* function = KESTRIN::FindPageFunction(std::wstring(notify->name.c_str()));
    if (function == nullptr)
        return true;
    switch (function->id) {
        case KESTRIN::PageFunctionId::ClientCloseCamera:
            m_child->ExecuteJavaScript(L"ListenClientCmd('{\"msg\":\"ClientCameraClosed\", \"data\":{}}')");
            break;
        case KESTRIN::PageFunctionId::NotifyError:
            KESTRIN::PostRecord<WM_LIVE_WEB_ERROR>(m_ownerWnd,
                                                   std::make_unique<std::wstring>(notify->data.c_str()));
            break;
        case KESTRIN::PageFunctionId::NotifyExcitation:
            KESTRIN::PostRecord<WM_LIVE_WEB_EXCITATION>(m_ownerWnd,
                                                        std::make_unique<std::wstring>(notify->data.c_str()));
            break;
        default:
            break;
    }
    return true;
}

void PopupWebWnd::OnClose() {
    ShowWindow(SW_HIDE);
    if (m_ownerWnd == nullptr || m_closeReported)
        return;
    m_closeReported = KESTRIN::PostClosedWindow(m_ownerWnd, this) != FALSE;
}
