#include "Browser.h"

#include <cctype>
#include <cstring>
#include <set>

#include "CefWnd.h"
#include "ClientAppEx.h"
#include "CRect.h"
#include "MessageHandler.h"
#include "PageFunctions.h"
#include "UrlLogMask.h"
#include "Loglane.h"
#include "SWindow.h"
#include "cef_task.h"

namespace KESTRIN {

namespace {
// Only absolute http(s) addresses that a page asks for are loaded.
bool IsWebUrl(const std::string& url) {
    auto starts = [&url](const char* prefix) {
        size_t n = strlen(prefix);
        if (url.size() <= n)
            return false;
        for (size_t k = 0; k < n; ++k) {
            if (tolower(static_cast<unsigned char>(url[k])) != prefix[k])
                return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

// The pages asked to load whose load has not ended yet (user-interface
// thread only): when the last of them ends, the join's pages are all there.
std::set<const void*>& PagesLoading() {
    static std::set<const void*> pages;
    return pages;
}

void PageSettled(const void* page) {
    static bool logged = false;
    if (PagesLoading().erase(page) > 0 && PagesLoading().empty() && !logged) {
        logged = true;
        Loglane::InfoLog("Join step: all pages loaded");
    }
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
    if (browser != nullptr)
        m_browser = browser;
    return m_browser != nullptr;
}

void Browser::CloseBrowser() {
    // No later callback reaches the former host.
    m_host = nullptr;
    PagesLoading().erase(this);
    if (m_browser != nullptr) {
        if (CefRefPtr<CefBrowserHost> host = m_browser->GetHost())
            host->CloseBrowser(true);
    }
    m_browser = nullptr;
}

void Browser::LoadUrl(const wchar_t* url) {
    if (url == nullptr || m_browser == nullptr)
        return;
    m_loadedOrigin = ClientAppEx::OriginOf(CefString(std::wstring(url)).ToString());
    PagesLoading().insert(this);
    if (CefRefPtr<CefFrame> frame = m_browser->GetMainFrame())
        frame->LoadURL(std::wstring(url));
}

void Browser::ExecuteJavaScript(const wchar_t* script, const wchar_t* scriptUrl, int startLine) {
    if (script == nullptr || m_browser == nullptr)
        return;
    if (CefRefPtr<CefFrame> frame = m_browser->GetMainFrame()) {
        frame->ExecuteJavaScript(std::wstring(script), std::wstring(scriptUrl != nullptr ? scriptUrl : L""),
                                 startLine);
    }
}

void Browser::SetHidden(bool hide) {
    if (m_browser == nullptr)
        return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    if (host == nullptr)
        return;
    if (m_offScreen) {
        host->WasHidden(hide);
    } else if (HWND window = host->GetWindowHandle()) {
        ShowWindow(window, hide ? SW_HIDE : SW_SHOW);
    }
}

void Browser::Resize(int width, int height) {
    if (m_browser == nullptr)
        return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    if (host == nullptr)
        return;
    if (m_offScreen) {
        if (m_paintBitmap != nullptr && m_paintBitmap->width == width && m_paintBitmap->height == height)
            return;
        host->WasResized();
    } else if (HWND window = host->GetWindowHandle()) {
        MoveWindow(window, 0, 0, width, height, TRUE);
    }
}

namespace {
std::wstring Text0(CefRefPtr<CefProcessMessage> message) {
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (args == nullptr || args->GetSize() == 0)
        return std::wstring();
    return args->GetString(0).ToWString();
}
}  // namespace

bool Browser::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                       CefRefPtr<CefProcessMessage> message) {
    if (message == nullptr)
        return false;
    std::string name = message->GetName().ToString();
    const PageFunction* route = FindPageFunction(name);
    if (route == nullptr)
        return false;
    // The page functions belong to the page the client loaded: once the main
    // frame shows another origin (a page it was sent to, a window a page
    // opened there), its calls reach no owner.
    std::string shown = browser != nullptr && browser->GetMainFrame() != nullptr
                            ? ClientAppEx::OriginOf(browser->GetMainFrame()->GetURL().ToString())
                            : std::string();
    if (!m_loadedOrigin.empty() && shown != m_loadedOrigin) {
        Loglane::ErrorLog(
            "Browser::OnProcessMessageReceived refused %s from %s: not the loaded page's origin",
            name.c_str(), shown.c_str());
        return true;
    }
    // The windowed owner is gone once the browser is closed; an off-screen
    // owner is the off-screen host window when it takes page calls.
    MessageHandler* owner = m_host;
    if (route->owner == PageOwner::Either && m_offScreen)
        owner = dynamic_cast<MessageHandler*>(m_osrWindow);
    switch (route->route) {
        case PageRoute::JsMessage:
            return owner != nullptr && owner->OnJsMessage(browser, source, message);
        case PageRoute::OpenBrowser:
            if (owner != nullptr)
                owner->OnOpenBrowser(Text0(message));
            return true;
        case PageRoute::CallNativeBrowser:
            if (owner != nullptr)
                owner->OnCallNativeBrowser(Text0(message));
            return true;
        case PageRoute::PlayEnd:
            if (owner != nullptr) {
                std::wstring text = Text0(message);
                owner->OnPlayEnd(text == L"1" || text == L"true");
            }
            return true;
        case PageRoute::EndInstruction:
            if (owner != nullptr)
                owner->OnEndInstruction();
            return true;
        case PageRoute::TokenFailed:
            if (owner != nullptr)
                owner->OnTokenFailed();
            return true;
        case PageRoute::SaveHomework:
            if (m_host != nullptr)
                m_host->OnSaveHomeworkResponse(Text0(message));
            return false;
    }
    return false;
}

bool Browser::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            const CefString& target_url, const CefString&,
                            WindowOpenDisposition target_disposition, bool, const CefPopupFeatures&,
                            CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&, bool*) {
    if (target_disposition < WOD_NEW_FOREGROUND_TAB || target_disposition > WOD_NEW_WINDOW)
        return false;
    // New tabs and windows open in this browser; no pop-up window is made.
    std::string url = target_url.ToString();
    // Only the page itself may replace the page: a frame of another origin
    // (a widget the page shows) asking for a window gets nothing.
    std::string pageOrigin = browser != nullptr && browser->GetMainFrame() != nullptr
                                 ? ClientAppEx::OriginOf(browser->GetMainFrame()->GetURL().ToString())
                                 : std::string();
    std::string frameOrigin =
        frame != nullptr ? ClientAppEx::OriginOf(frame->GetURL().ToString()) : std::string();
    if (frame == nullptr || (!frame->IsMain() && (frameOrigin.empty() || frameOrigin != pageOrigin))) {
        Loglane::ErrorLog("Browser::OnBeforePopup refused a window asked by a frame of %s",
                          frameOrigin.empty() ? "no known origin" : frameOrigin.c_str());
        return true;
    }
    if (!IsWebUrl(url)) {
        Loglane::ErrorLog("Browser::OnBeforePopup refused a non-http(s) address: %s",
                          MaskUrlForLog(url).c_str());
        return true;
    }
    if (browser != nullptr) {
        if (CefRefPtr<CefFrame> frame = browser->GetMainFrame())
            frame->LoadURL(target_url);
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
        if (m_osrWindow != nullptr)
            m_osrWindow->SSendMessage(WM_WEB_TITLE_CHANGE, 0, lParam);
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
    if (frame != nullptr && frame->IsMain())
        Notify(WM_WEB_LOAD_START, 0);
}

void Browser::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int httpStatusCode) {
    if (frame == nullptr || !frame->IsMain())
        return;
    PageSettled(this);
    Notify(WM_WEB_LOAD_END, httpStatusCode);
}

void Browser::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                          const CefString&, const CefString&) {
    if (errorCode == ERR_ABORTED || frame == nullptr || !frame->IsMain())
        return;
    // A page that failed holds nobody's join.
    PageSettled(this);
    Notify(WM_WEB_LOAD_ERROR, 0);
}

RECT Browser::HostRect() {
    SOUI::CRect rect;
    if (m_offScreen) {
        if (m_osrWindow != nullptr)
            rect = m_osrWindow->GetClientRect();
    } else if (m_host != nullptr) {
        rect = m_host->GetRoot()->GetClientRect();
    }
    return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

bool Browser::GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) {
    RECT host = HostRect();
    rect = CefRect(0, 0, host.right - host.left, host.bottom - host.top);
    return true;
}

void Browser::OnPaint(CefRefPtr<CefBrowser>, PaintElementType type, const RectList&, const void* buffer,
                      int width, int height) {
    // Only the view is drawn here; the engine's pop-up widgets are not.
    if (type != PET_VIEW || buffer == nullptr || width <= 0 || height <= 0)
        return;
    if (m_paintBitmap == nullptr)
        m_paintBitmap.reset(new PaintBitmap());
    if (m_paintBitmap->width != width || m_paintBitmap->height != height) {
        m_paintBitmap->width = width;
        m_paintBitmap->height = height;
        m_paintBitmap->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    }
    if (!m_offScreen)
        return;
    const uint8_t* from = static_cast<const uint8_t*>(buffer);
    std::copy(from, from + m_paintBitmap->pixels.size(), m_paintBitmap->pixels.begin());
    if (m_osrWindow != nullptr)
        m_osrWindow->Invalidate();
}

void Browser::OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle cursor, CursorType,
                             const CefCursorInfo&) {
    if (!m_mouseOutside)
        ::SetCursor(cursor);
}

bool Browser::OnSetFocus(CefRefPtr<CefBrowser>, FocusSource) {
    // The host keeps the focus; it hands it on to the page itself.
    if (m_offScreen) {
        if (m_osrWindow != nullptr)
            m_osrWindow->SetFocus();
    } else if (m_host != nullptr && m_host->m_hWnd != nullptr) {
        ::SetFocus(m_host->m_hWnd);
    }
    return true;
}

bool Browser::OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle) {
    if (event.windows_key_code != VK_F12)
        return false;
    if (!CefCurrentlyOn(TID_UI) || browser == nullptr)
        return false;
    CefRefPtr<CefBrowserHost> host = browser->GetHost();
    if (host == nullptr || host->HasDevTools())
        return false;
    CefWindowInfo info;
    info.SetAsPopup(nullptr, "Kestrin");
    host->ShowDevTools(info, nullptr, CefBrowserSettings(), CefPoint(0, 0));
    return true;
}

std::wstring Browser::DownloadTarget(const std::wstring& folder, const std::wstring& suggested) {
    // Only the last part of a path is a file name; drive prefixes and
    // control characters go too.
    std::wstring name = suggested;
    size_t slash = name.find_last_of(L"/\\");
    if (slash != std::wstring::npos)
        name = name.substr(slash + 1);
    size_t colon = name.find_last_of(L':');
    if (colon != std::wstring::npos)
        name = name.substr(colon + 1);
    std::wstring plain;
    for (wchar_t c : name) {
        if (c >= 0x20 && c != 0x7f)
            plain.push_back(c);
    }
    if (plain.empty() || plain == L"." || plain == L"..")
        plain = L"download";
    if (folder.empty())
        return plain;
    wchar_t last = folder.back();
    return last == L'/' || last == L'\\' ? folder + plain : folder + L"/" + plain;
}

void Browser::OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                               const CefString& suggested_name,
                               CefRefPtr<CefBeforeDownloadCallback> callback) {
    if (callback == nullptr)
        return;
    std::wstring target = DownloadTarget(m_downloadFolder, suggested_name.ToWString());
    Loglane::InfoLog("Browser::OnBeforeDownload, path:%s", SOUI::S_CW2A(target).c_str());
    callback->Continue(target, false);
}

void Browser::OnDownloadUpdated(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> item,
                                CefRefPtr<CefDownloadItemCallback> callback) {
    if (item == nullptr)
        return;
    int64_t speed = item->GetCurrentSpeed();
    int64_t total = item->GetTotalBytes();
    int percent = item->GetPercentComplete();
    int64_t received = item->GetReceivedBytes();
    bool complete = item->IsComplete();
    std::wstring path = item->GetFullPath().ToWString();
    m_downloadCallback = callback;
    m_downloadItem = item;
    if (m_messageHandler != nullptr) {
        m_messageHandler->OnDownloadUpdate(path.c_str(), total / 1048576, static_cast<int64_t>(percent),
                                           static_cast<float>(speed), received / 1048576, complete);
    }
}

namespace {
bool IsDown(int key) {
    return GetKeyState(key) < 0;
}
bool Toggled(int key) {
    return (GetKeyState(key) & 1) != 0;
}

bool IsKeyPad(WPARAM key, LPARAM lParam) {
    bool extended = (lParam & (1 << 24)) != 0;
    if (key == VK_RETURN)
        return extended;
    if (key == VK_CLEAR || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) || key == VK_MULTIPLY || key == VK_ADD ||
        key == VK_SUBTRACT || key == VK_DECIMAL || key == VK_DIVIDE || key == VK_NUMLOCK) {
        return true;
    }
    if ((key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE)
        return !extended;
    return false;
}

uint32_t KeyModifiers(WPARAM key, LPARAM lParam) {
    uint32_t m = 0;
    if (IsDown(VK_SHIFT))
        m |= EVENTFLAG_SHIFT_DOWN;
    if (IsDown(VK_CONTROL))
        m |= EVENTFLAG_CONTROL_DOWN;
    if (IsDown(VK_MENU))
        m |= EVENTFLAG_ALT_DOWN;
    if (Toggled(VK_NUMLOCK))
        m |= EVENTFLAG_NUM_LOCK_ON;
    if (Toggled(VK_CAPITAL))
        m |= EVENTFLAG_CAPS_LOCK_ON;
    if (IsKeyPad(key, lParam))
        m |= EVENTFLAG_IS_KEY_PAD;
    auto sided = [&m](int left, int right) {
        if (IsDown(left)) {
            m |= EVENTFLAG_IS_LEFT;
        } else if (IsDown(right)) {
            m |= EVENTFLAG_IS_RIGHT;
        }
    };
    switch (key) {
        case VK_SHIFT:
            sided(VK_LSHIFT, VK_RSHIFT);
            break;
        case VK_CONTROL:
            sided(VK_LCONTROL, VK_RCONTROL);
            break;
        case VK_MENU:
            sided(VK_LMENU, VK_RMENU);
            break;
        case VK_LWIN:
            m |= EVENTFLAG_IS_LEFT;
            break;
        case VK_RWIN:
            m |= EVENTFLAG_IS_RIGHT;
            break;
        default:
            break;
    }
    return m;
}

uint32_t MouseModifiers(WPARAM wParam) {
    uint32_t m = 0;
    if (wParam & MK_CONTROL)
        m |= EVENTFLAG_CONTROL_DOWN;
    if (wParam & MK_SHIFT)
        m |= EVENTFLAG_SHIFT_DOWN;
    if (IsDown(VK_MENU))
        m |= EVENTFLAG_ALT_DOWN;
    if (wParam & MK_LBUTTON)
        m |= EVENTFLAG_LEFT_MOUSE_BUTTON;
    if (wParam & MK_MBUTTON)
        m |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
    if (wParam & MK_RBUTTON)
        m |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
    if (Toggled(VK_NUMLOCK))
        m |= EVENTFLAG_NUM_LOCK_ON;
    if (Toggled(VK_CAPITAL))
        m |= EVENTFLAG_CAPS_LOCK_ON;
    return m;
}

int PointX(LPARAM lParam) {
    return static_cast<short>(LOWORD(lParam));
}
int PointY(LPARAM lParam) {
    return static_cast<short>(HIWORD(lParam));
}
}  // namespace

void Browser::SendKeyEvent(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_browser == nullptr)
        return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    if (host == nullptr)
        return;
    CefKeyEvent event;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        event.type = KEYEVENT_RAWKEYDOWN;
    } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        event.type = KEYEVENT_KEYUP;
    } else {
        event.type = KEYEVENT_CHAR;
    }
    event.is_system_key = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
    event.windows_key_code = static_cast<int>(wParam);
    event.native_key_code = static_cast<int>(lParam);
    event.modifiers = KeyModifiers(wParam, lParam);
    host->SendKeyEvent(event);
}

void Browser::SendMouseClickEvent(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_browser == nullptr)
        return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    if (host == nullptr)
        return;
    cef_mouse_button_type_t button = MBT_LEFT;
    bool up = false;
    int clicks = 1;
    switch (message) {
        case WM_LBUTTONDOWN:
            break;
        case WM_LBUTTONUP:
            up = true;
            break;
        case WM_LBUTTONDBLCLK:
            clicks = 2;
            break;
        case WM_RBUTTONDOWN:
            button = MBT_RIGHT;
            break;
        case WM_RBUTTONUP:
            button = MBT_RIGHT;
            up = true;
            break;
        // A double click of the right or middle button stays that button.
        case WM_RBUTTONDBLCLK:
            button = MBT_RIGHT;
            clicks = 2;
            break;
        case WM_MBUTTONDOWN:
            button = MBT_MIDDLE;
            break;
        case WM_MBUTTONUP:
            button = MBT_MIDDLE;
            up = true;
            break;
        case WM_MBUTTONDBLCLK:
            button = MBT_MIDDLE;
            clicks = 2;
            break;
        default:
            break;
    }
    RECT rect = HostRect();
    CefMouseEvent event;
    event.x = PointX(lParam) - rect.left;
    event.y = PointY(lParam) - rect.top;
    m_lastMouseX = event.x;
    m_lastMouseY = event.y;
    event.modifiers = MouseModifiers(wParam);
    host->SendMouseClickEvent(event, button, up, clicks);
}

void Browser::SendMouseMoveEvent(UINT, WPARAM wParam, LPARAM lParam) {
    if (m_browser == nullptr)
        return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    if (host == nullptr)
        return;
    RECT rect = HostRect();
    int x = PointX(lParam);
    int y = PointY(lParam);
    bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    bool captured =
        !m_offScreen && m_host != nullptr && m_host->m_hWnd != nullptr && ::GetCapture() == m_host->m_hWnd;
    bool leave = !inside && !captured;
    m_mouseOutside = leave;
    CefMouseEvent event;
    event.x = x - rect.left;
    event.y = y - rect.top;
    event.modifiers = MouseModifiers(wParam);
    host->SendMouseMoveEvent(event, leave);
}

void Browser::SendMouseWheelEvent(UINT, WPARAM wParam, LPARAM lParam) {
    if (m_browser == nullptr)
        return;
    CefRefPtr<CefBrowserHost> host = m_browser->GetHost();
    if (host == nullptr)
        return;
    RECT rect = HostRect();
    CefMouseEvent event;
    event.x = PointX(lParam) - rect.left;
    event.y = PointY(lParam) - rect.top;
    int delta = static_cast<short>(HIWORD(wParam));
    if (IsDown(VK_SHIFT)) {
        host->SendMouseWheelEvent(event, delta, 0);
    } else {
        host->SendMouseWheelEvent(event, 0, delta);
    }
}

void Browser::SendFocusEvent(bool focus) {
    if (m_browser == nullptr)
        return;
    if (CefRefPtr<CefBrowserHost> host = m_browser->GetHost())
        host->SendFocusEvent(focus);
}

void Browser::Notify(UINT message, LPARAM lParam) {
    if (m_offScreen) {
        if (m_osrWindow != nullptr)
            m_osrWindow->SSendMessage(message, 0, lParam);
    } else if (m_host != nullptr && m_host->m_hWnd != nullptr) {
        PostMessageW(m_host->m_hWnd, message, 0, lParam);
    }
}

}  // namespace KESTRIN
