#include "Browser.h"

#include <cctype>
#include <cstring>

#include "CefWnd.h"
#include "MessageHandler.h"
#include "Loglane.h"
#include "SWindow.h"

namespace KESTRIN {

namespace {
// Only absolute http(s) addresses that a page asks for are loaded.
bool _IsWebUrl(const std::string& url) {
    auto starts = [&url](const char* prefix) {
        size_t n = strlen(prefix);
        if (url.size() <= n) return false;
        for (size_t k = 0; k < n; ++k) {
            if (tolower(static_cast<unsigned char>(url[k])) != prefix[k]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}
}  // namespace

Browser::Browser() = default;

bool Browser::CreateBrowser() {
    CefWindowInfo info;
    CefBrowserSettings settings;
    if (m_offScreen) {
        info.SetAsWindowless(nullptr);
        settings.windowless_frame_rate = 60;
    } else {
        // The first Resize gives the browser its size.
        info.SetAsChild(m_host != nullptr ? m_host->m_hWnd : nullptr, RECT{0, 0, 0, 0});
    }
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(info, this, "", settings, nullptr);
    if (browser != nullptr) m_browser = browser;
    return m_browser != nullptr;
}

void Browser::CloseBrowser() {
    // No later callback reaches the former host.
    m_host = nullptr;
    if (m_browser != nullptr) {
        if (CefRefPtr<CefBrowserHost> host = m_browser->GetHost()) host->CloseBrowser(true);
    }
    m_browser = nullptr;
}

void Browser::LoadUrl(const wchar_t* url) {
    if (url == nullptr || m_browser == nullptr) return;
    if (CefRefPtr<CefFrame> frame = m_browser->GetMainFrame()) frame->LoadURL(std::wstring(url));
}

void Browser::ExecuteJavaScript(const wchar_t* script, const wchar_t* scriptUrl, int startLine) {
    if (script == nullptr || m_browser == nullptr) return;
    if (CefRefPtr<CefFrame> frame = m_browser->GetMainFrame()) {
        frame->ExecuteJavaScript(std::wstring(script), std::wstring(scriptUrl != nullptr ? scriptUrl : L""),
                                 startLine);
    }
}

void Browser::SetHidden(bool hide) {
    if (m_browser == nullptr) return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    if (host == nullptr) return;
    if (m_offScreen) {
        host->WasHidden(hide);
    } else if (HWND window = host->GetWindowHandle()) {
        ShowWindow(window, hide ? SW_HIDE : SW_SHOW);
    }
}

void Browser::Resize(int width, int height) {
    if (m_browser == nullptr) return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    if (host == nullptr) return;
    if (m_offScreen) {
        host->WasResized();
    } else if (HWND window = host->GetWindowHandle()) {
        MoveWindow(window, 0, 0, width, height, TRUE);
    }
}

namespace {
enum Owner { kEither, kWindowed };
enum Call { kJsMessage, kOpenBrowser, kCallNativeBrowser, kPlayEnd, kEndInstruction, kTokenFailed, kSaveHomework };
struct Route {
    const char* name;
    Owner owner;
    Call call;
};
// In the order the names are tested. "NotifyExcitation" has no page
// function; it is kept with "NotifyError" for senders that may add it.
const Route kRoutes[] = {
    {"JsCallNativeFun", kEither, kJsMessage},
    {"JsCallNativeFunPPT", kWindowed, kJsMessage},
    {"JsCallNativeFunPPTStart", kWindowed, kJsMessage},
    {"ClientOpenCamera", kWindowed, kJsMessage},
    {"ClientGoToLogin", kWindowed, kJsMessage},
    {"ClientCloseCamera", kWindowed, kJsMessage},
    {"OpenBrowser", kEither, kOpenBrowser},
    {"CallNativeBrowser", kEither, kCallNativeBrowser},
    {"CallLiveClient", kEither, kJsMessage},
    {"PlayEnd", kEither, kPlayEnd},
    {"EndInstruction", kEither, kEndInstruction},
    {"OnTokenFailed", kEither, kTokenFailed},
    {"startHomeWork", kEither, kJsMessage},
    {"openLesson", kEither, kJsMessage},
    {"NotifyError", kWindowed, kJsMessage},
    {"NotifyExcitation", kWindowed, kJsMessage},
    {"ReStartClass", kWindowed, kJsMessage},
    {"UserExit", kWindowed, kJsMessage},
    {"RefreshMainWnd", kWindowed, kJsMessage},
    {"saveHomeworkResponse", kWindowed, kSaveHomework},
};

std::wstring _Text0(CefRefPtr<CefProcessMessage> message) {
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (args == nullptr || args->GetSize() == 0) return std::wstring();
    return args->GetString(0).ToWString();
}
}  // namespace

bool Browser::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                       CefRefPtr<CefProcessMessage> message) {
    if (message == nullptr) return false;
    std::string name = message->GetName().ToString();
    const Route* route = nullptr;
    for (const Route& candidate : kRoutes) {
        if (name == candidate.name) {
            route = &candidate;
            break;
        }
    }
    if (route == nullptr) return false;
    // The windowed owner is gone once the browser is closed; an off-screen
    // owner is the off-screen host window when it takes page calls.
    MessageHandler* owner = m_host;
    if (route->owner == kEither && m_offScreen) owner = dynamic_cast<MessageHandler*>(m_osrWindow);
    switch (route->call) {
        case kJsMessage: return owner != nullptr && owner->OnJsMessage(browser, source, message);
        case kOpenBrowser:
            if (owner != nullptr) owner->OnOpenBrowser(_Text0(message));
            return true;
        case kCallNativeBrowser:
            if (owner != nullptr) owner->OnCallNativeBrowser(_Text0(message));
            return true;
        case kPlayEnd:
            if (owner != nullptr) {
                std::wstring text = _Text0(message);
                owner->OnPlayEnd(text == L"1" || text == L"true");
            }
            return true;
        case kEndInstruction:
            if (owner != nullptr) owner->OnEndInstruction();
            return true;
        case kTokenFailed:
            if (owner != nullptr) owner->OnTokenFailed();
            return true;
        case kSaveHomework:
            if (m_host != nullptr) m_host->OnSaveHomeworkResponse(_Text0(message));
            return false;
    }
    return false;
}

bool Browser::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, const CefString& target_url,
                            const CefString&, WindowOpenDisposition target_disposition, bool, const CefPopupFeatures&,
                            CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&, bool*) {
    if (target_disposition < WOD_NEW_FOREGROUND_TAB || target_disposition > WOD_NEW_WINDOW) return false;
    // New tabs and windows open in this browser; no pop-up window is made.
    std::string url = target_url.ToString();
    if (!_IsWebUrl(url)) {
        Loglane::ErrorLog("Browser::OnBeforePopup refused a non-http(s) address: %s", url.c_str());
        return true;
    }
    if (browser != nullptr) {
        if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) frame->LoadURL(target_url);
    }
    return true;
}

void Browser::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
    m_browser = browser;
}

void Browser::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) {
    std::wstring text = title.ToWString();
    LPARAM lParam = reinterpret_cast<LPARAM>(text.c_str());
    if (m_offScreen) {
        if (m_osrWindow != nullptr) m_osrWindow->SSendMessage(WM_WEB_TITLE_CHANGE, 0, lParam);
    } else if (m_host != nullptr && m_host->m_hWnd != nullptr) {
        SendMessageW(m_host->m_hWnd, WM_WEB_TITLE_CHANGE, 0, lParam);
    }
}

void Browser::OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus status) {
    Loglane::ErrorLog("Browser::OnRenderProcessTerminated, status:%d", static_cast<int>(status));
}

// Only the main frame drives the page's state: a sub-frame's failure or
// success says nothing about whether the page itself loaded.
void Browser::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, TransitionType) {
    if (frame != nullptr && frame->IsMain()) Notify(WM_WEB_LOAD_START, 0);
}

void Browser::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int httpStatusCode) {
    if (frame != nullptr && frame->IsMain()) Notify(WM_WEB_LOAD_END, httpStatusCode);
}

void Browser::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, ErrorCode errorCode, const CefString&,
                          const CefString&) {
    if (errorCode == ERR_ABORTED || frame == nullptr || !frame->IsMain()) return;
    Notify(WM_WEB_LOAD_ERROR, 0);
}

void Browser::Notify(UINT message, LPARAM lParam) {
    if (m_offScreen) {
        if (m_osrWindow != nullptr) m_osrWindow->SSendMessage(message, 0, lParam);
    } else if (m_host != nullptr && m_host->m_hWnd != nullptr) {
        PostMessageW(m_host->m_hWnd, message, 0, lParam);
    }
}

}  // namespace KESTRIN
