#include "CefWnd.h"

#include <cwchar>

#include "InProcessMessages.h"
#include "Loglane.h"
#include "SEventSet.h"
#include "SStringW.h"
#include "UrlLogMask.h"

namespace KESTRIN {

static_assert(IsListedInProcessMessage(WM_WEB_TITLE_CHANGE) &&
                  IsListedInProcessMessage(WM_LIVE_OPEN_BROWSER) &&
                  IsListedInProcessMessage(WM_WEB_OPEN_BROWSER) &&
                  IsListedInProcessMessage(WM_WEB_SAVE_HOMEWORK),
              "what a page window takes or posts by address is in-process only");

CefWnd::CefWnd(const wchar_t* pszResName) : SOUI::SHostWnd(pszResName) {
    // The title reaches this window by address, and what it posts carries
    // heap copies: none of them may come from another process, whichever
    // program made the window.
    RegisterInProcessMessages();
    SOUI::SEventSet* events = GetEventSet();
    events->addEvent(EVT_WEBVIEW_NOTIFY, L"on_webview_notify");
    events->addEvent(EVT_UPDATE_NOTIFY, L"on_update_notify");
    events->addEvent(EVT_DOWN_CANCLE, L"on_dwn_cancle");
    events->addEvent(EVT_TRAN_URL, L"on_tran_url");
    events->addEvent(EVT_TITLE_CHANGE, L"on_title_change");
    events->addEvent(EVT_PLAYER_END, L"on_player_end");
    events->addEvent(EVT_WEBLOAD_END, L"on_webload_end");
    m_browser = new Browser();
    m_browser->AddRef();
    m_browser->SetOffScreen(false);
    m_browser->SetHost(this);
}

CefWnd::~CefWnd() {
    // The window's browser goes first: nothing may reach this window later.
    m_browser->CloseBrowser();
    m_browser->ResetMessageHandler();
    m_browser->Release();
}

int CefWnd::OnCreateHost(LPCREATESTRUCTW lpCreateStruct) {
    int result = SOUI::SHostWnd::OnCreateHost(lpCreateStruct);
    GetRoot()->SetAttribute(L"colorBkgnd", L"#ffffffff");
    if (!m_browser->CreateBrowser()) {
        // A page window without its browser would load nothing, ever: its
        // creation fails, and the owner goes on without that page.
        Loglane::ErrorLog("CefWnd: no browser for the page");
        return -1;
    }
    if (!m_url.IsEmpty())
        m_browser->LoadUrl(m_url.c_str());
    m_browser->SetMessageHandler(this);
    return result;
}

BOOL CefWnd::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                  DWORD dwMsgMapID) {
    switch (uMsg) {
        case WM_SIZE:
            m_browser->Resize(LOWORD(lParam), HIWORD(lParam));
            break;
        case WM_WEB_LOAD_START:
            lResult = 0;
            return TRUE;
        case WM_WEB_LOAD_END:
            lResult = OnWebLoadEnd(static_cast<int>(lParam));
            return TRUE;
        case WM_WEB_LOAD_ERROR:
            OnWebLoadError();
            lResult = 0;
            return TRUE;
        case WM_WEB_TITLE_CHANGE: {
            EventTitleChange evt(this);
            evt.title = lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            FireEvent(evt);
            lResult = 0;
            return TRUE;
        }
        case WM_WEB_DOWNLOAD_CANCEL:
            OnDownloadCancel();
            lResult = 0;
            return TRUE;
        case WM_USER + 101:
            lResult = 1;
            return TRUE;
        case WM_IME_STARTCOMPOSITION:
            lResult = 0;
            return TRUE;
        case WM_SETCURSOR:
            // The page's cursor belongs to the browser.
            lResult = TRUE;
            return TRUE;
        case WM_TIMER:
            if (wParam == kLoadTimeoutTimer)
                OnLoadTimeout();
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (m_loaded) {
                m_browser->SendFocusEvent(uMsg == WM_SETFOCUS);
                lResult = 0;
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            if (m_loaded) {
                m_browser->SendMouseMoveEvent(uMsg, wParam, lParam);
                lResult = 0;
                return TRUE;
            }
            break;
        case WM_MOUSEWHEEL:
            if (m_loaded) {
                m_browser->SendMouseWheelEvent(uMsg, wParam, lParam);
                lResult = 0;
                return TRUE;
            }
            break;
        default:
            if (uMsg >= WM_LBUTTONDOWN && uMsg <= WM_MBUTTONDBLCLK) {
                if (uMsg == WM_LBUTTONDOWN)
                    ::SetCapture(m_hWnd);
                if (uMsg == WM_LBUTTONUP)
                    ::ReleaseCapture();
                if (m_loaded) {
                    m_browser->SendMouseClickEvent(uMsg, wParam, lParam);
                    lResult = 0;
                    return TRUE;
                }
            } else if (uMsg >= WM_KEYDOWN && uMsg <= WM_UNICHAR) {
                // Keys reach the page also before it has loaded.
                m_browser->SendKeyEvent(uMsg, wParam, lParam);
            }
            break;
    }
    return SOUI::SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

void CefWnd::LoadUrl(const SOUI::SStringW& url) {
    if (!url.IsEmpty())
        m_url = url;
    m_browser->LoadUrl(m_url.c_str());
    if (m_showLoading && m_loadingWnd == nullptr) {
        SOUI::SWindow* child = GetRoot()->CreateChildren(L"<include src=\"LAYOUT:PAGE_WEBLOADING_WND\" />");
        m_loadingWnd = SOUI::sobj_cast<SWebLoadingWnd>(child);
        if (m_loadingWnd != nullptr) {
            if (SOUI::SWindow* reload = m_loadingWnd->FindChildByName(L"btn_reload")) {
                reload->GetEventSet()->subscribeEvent(
                    SOUI::EVT_CMD, [this](SOUI::EventArgs* evt) { return OnReloadClick(evt); });
            }
        }
    }
    ShowLoading();
}

void CefWnd::Reload() {
    if (CefRefPtr<CefBrowser> browser = m_browser->GetBrowser())
        browser->Reload();
    ShowLoading();
}

bool CefWnd::OnReloadClick(SOUI::EventArgs*) {
    Reload();
    return true;
}

void CefWnd::ShowLoading() {
    if (m_loadingWnd != nullptr && m_showLoading)
        m_loadingWnd->SetState(1);
    m_browser->SetHidden(true);
    m_loadState = 1;
}

LRESULT CefWnd::OnWebLoadEnd(int code) {
    // The address can carry the user's token: its credential values stay out of the log.
    Loglane::InfoLog("CefWnd::OnWebLoadEnd(hWnd[%d], url[%s], code[%d])",
                     static_cast<int>(reinterpret_cast<intptr_t>(m_hWnd)),
                     MaskUrlForLog(SOUI::S_CW2A(std::wstring(m_url.c_str())).c_str()).c_str(), code);
    m_loadState = code == 200 ? 2 : 3;
    if (code == 200) {
        if (m_loadingWnd != nullptr)
            m_loadingWnd->SetState(0);
        m_loaded = true;
        m_browser->SetHidden(false);
    } else if (m_loadingWnd != nullptr && m_showLoading && code != 0) {
        m_loaded = false;
        m_loadingWnd->SetState(3);
        m_browser->SetHidden(true);
    }
    EventWebLoadEnd evt(this);
    evt.success = m_loadState == 2;
    evt.hWnd = m_hWnd;
    evt.code = code;
    FireEvent(evt);
    return evt.handled > 0 ? 1 : 0;
}

void CefWnd::OnWebLoadError() {
    m_loaded = false;
    if (m_loadingWnd != nullptr)
        m_loadingWnd->SetState(3);
    m_browser->SetHidden(true);
}

void CefWnd::OnDestroyHost() {
    m_browser->CloseBrowser();
    m_browser->ResetMessageHandler();
    SOUI::SHostWnd::OnDestroyHost();
}

BOOL CefWnd::SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value, BOOL bLoading) {
    if (wcscasecmp(name.c_str(), L"url") != 0)
        return SOUI::SHostWnd::SetAttribute(name, value, bLoading);
    m_url = value;
    // Set after the layout was loaded: the page is loaded at once.
    if (!bLoading && m_hWnd != nullptr)
        LoadUrl(value);
    return TRUE;
}

BOOL CefWnd::_HandleEvent(SOUI::EventArgs* evt) {
    // A reload button anywhere in the window that nobody else took.
    if (evt->GetID() == SOUI::EVT_CMD && evt->nameFrom != nullptr &&
        wcscmp(evt->nameFrom, L"btn_reload") == 0) {
        Reload();
        return TRUE;
    }
    return SOUI::SHostWnd::_HandleEvent(evt);
}

void CefWnd::OnLoadTimeout() {
    if (m_loadingWnd != nullptr && m_showLoading) {
        m_loadingWnd->SetState(3);
        m_browser->SetHidden(true);
    }
    KillTimer(kLoadTimeoutTimer);
}

void CefWnd::OnDownloadCancel() {
    CefRefPtr<CefDownloadItemCallback> callback = m_browser->GetDownloadCallback();
    if (callback == nullptr)
        return;
    callback->Cancel();
    CefRefPtr<CefDownloadItem> item = m_browser->GetDownloadItem();
    if (item != nullptr && item->IsCanceled()) {
        EventDownCancle evt(this);
        evt.cancelled = true;
        FireEvent(evt);
    }
}

void CefWnd::ExecuteJavaScript(const SOUI::SStringW& script) {
    if (script.IsEmpty())
        return;
    m_browser->ExecuteJavaScript(script.c_str(), m_url.c_str(), 0);
}

void CefWnd::OnSaveHomeworkResponse(std::wstring text) {
    PostRecord<WM_WEB_SAVE_HOMEWORK>(m_notifyWnd, CopyText(text));
}

bool CefWnd::OnJsMessage(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage> message) {
    EventWebViewNotify evt(this);
    evt.name = SOUI::SStringW(message->GetName().ToWString().c_str());
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (args != nullptr && args->GetSize() > 0 && args->GetType(0) == VTYPE_STRING) {
        evt.data = SOUI::SStringW(args->GetString(0).ToWString().c_str());
    }
    evt.hWnd = m_hWnd;
    FireEvent(evt);
    return evt.handled > 0;
}

void CefWnd::OnDownloadUpdate(const wchar_t* path, int64_t totalMb, int64_t percent, float speed,
                              int64_t receivedMb, bool complete) {
    EventUpdateNotify evt(this, path, totalMb, percent, speed, receivedMb, complete, m_hWnd);
    evt.window = this;
    FireEvent(evt);
}

void CefWnd::OnCallNativeBrowser(std::wstring url) {
    PostRecord<WM_LIVE_OPEN_BROWSER>(m_notifyWnd, CopyText(url));
}

void CefWnd::OnOpenBrowser(std::wstring url) {
    PostRecord<WM_WEB_OPEN_BROWSER>(m_notifyWnd, CopyText(url));
}

void CefWnd::OnPlayEnd(bool flag) {
    EventPlayerEnd evt(this);
    evt.flag = flag;
    FireEvent(evt);
}

void CefWnd::OnEndInstruction() {
    if (m_notifyWnd != nullptr)
        PostMessageW(m_notifyWnd, WM_WEB_END_INSTRUCTION, 0, 0);
}

void CefWnd::OnTokenFailed() {
    if (m_notifyWnd != nullptr)
        PostMessageW(m_notifyWnd, WM_LIVE_WEB_EXIT, 0, 0);
}

}  // namespace KESTRIN
