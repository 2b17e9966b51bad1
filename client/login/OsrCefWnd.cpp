#include "OsrCefWnd.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "CefWndEvents.h"
#include "IRenderTarget.h"
#include "InProcessMessages.h"
#include "Loglane.h"

namespace KESTRIN {

namespace {

constexpr UINT kCallNativeBrowser = 1080;
constexpr UINT kOpenBrowser = 1081;
const UINT kPageLoaded = 1082;
const UINT kEndInstruction = 1089;
const UINT kTokenFailed = 1090;
const UINT kCancelDownload = 1126;
const UINT kTitleChanged = 1127;
// The key messages run from WM_KEYDOWN (256) to 265.
const UINT kLastKeyMessage = 265;

}  // namespace

OsrCefWnd::OsrCefWnd() {
    m_evtSet.addEvent(EVT_WEBVIEW_NOTIFY, EventWebViewNotify::GetClassName());
    m_evtSet.addEvent(EVT_TITLE_CHANGE, EventTitleChange::GetClassName());
    m_evtSet.addEvent(EVT_UPDATE_NOTIFY, EventUpdateNotify::GetClassName());
    m_browser = new Browser();
    m_browser->SetOffScreen(true);
    m_browser->SetOsrWindow(this);
}

OsrCefWnd::~OsrCefWnd() {
    if (m_browser != nullptr) {
        m_browser->SetOsrWindow(nullptr);
        m_browser->ResetMessageHandler();
    }
    m_browser = nullptr;
}

BOOL OsrCefWnd::SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value, BOOL bLoading) {
    if (wcscasecmp(name.c_str(), L"url") == 0) {
        _SetUrlAttribute(value, bLoading);
        return TRUE;
    }
    return SOUI::SWindow::SetAttribute(name, value, bLoading);
}

void OsrCefWnd::_SetUrlAttribute(const SOUI::SStringW& value, BOOL bLoading) {
    m_url = value.c_str();
    // Set on a control that exists: the page goes at once.
    if (!bLoading && m_created && m_browser != nullptr) {
        m_browser->LoadUrl(m_url.c_str());
    }
}

void OsrCefWnd::LoadUrl(const std::wstring& url) {
    if (!url.empty()) {
        m_url = url;
    }
    if (m_browser != nullptr) {
        m_browser->LoadUrl(m_url.c_str());
    }
}

void OsrCefWnd::ExecuteJavaScript(const std::wstring& script) {
    if (m_browser == nullptr || script.empty()) {
        return;
    }
    m_browser->ExecuteJavaScript(script.c_str(), m_url.c_str(), 0);
}

int OsrCefWnd::OnCreate(LPVOID) {
    if (m_browser == nullptr || !m_browser->CreateBrowser()) {
        Loglane::ErrorLog("OsrCefWnd: no browser for the page");
        return -1;
    }
    m_created = true;
    if (!m_url.empty()) {
        m_browser->LoadUrl(m_url.c_str());
    }
    m_browser->SetMessageHandler(this);
    return 0;
}

void OsrCefWnd::OnDestroy() {
    if (m_browser != nullptr) {
        m_browser->CloseBrowser();
        m_browser->ResetMessageHandler();
    }
    m_created = false;
    SOUI::SWindow::OnDestroy();
}

void OsrCefWnd::_OnPaint(SOUI::IRenderTarget* target) {
    const Browser::PaintBitmap* frame = m_browser != nullptr ? m_browser->GetPaintBitmap() : nullptr;
    if (target == nullptr || frame == nullptr || frame->width <= 0 || frame->height <= 0) {
        return;
    }
    // The browser paints BGRA; the render target takes RGBA. The frame is
    // drawn from its top left, at the control's client rectangle.
    SOUI::CRect client = GetClientRect();
    int width = std::min(frame->width, static_cast<int>(client.Width()));
    int height = std::min(frame->height, static_cast<int>(client.Height()));
    if (width <= 0 || height <= 0) {
        return;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = &frame->pixels[(static_cast<size_t>(y) * frame->width) * 4];
        uint8_t* to = &rgba[(static_cast<size_t>(y) * width) * 4];
        for (int x = 0; x < width; ++x) {
            to[x * 4 + 0] = from[x * 4 + 2];
            to[x * 4 + 1] = from[x * 4 + 1];
            to[x * 4 + 2] = from[x * 4 + 0];
            to[x * 4 + 3] = from[x * 4 + 3];
        }
    }
    RECT dst = {client.left, client.top, client.left + width, client.top + height};
    target->DrawBitmapEx(dst, rgba.data(), width, height, 255, false);
}

LRESULT OsrCefWnd::_OnCancelDownload() {
    if (m_browser == nullptr) {
        return 0;
    }
    // Without a download there is nothing to cancel.
    CefRefPtr<CefDownloadItemCallback> callback = m_browser->GetDownloadCallback();
    if (callback == nullptr) {
        return 0;
    }
    callback->Cancel();
    CefRefPtr<CefDownloadItem> item = m_browser->GetDownloadItem();
    if (item != nullptr && item->IsCanceled()) {
        EventDownCancle evt(this);
        evt.cancelled = true;
        FireEvent(evt);
    }
    return 0;
}

BOOL OsrCefWnd::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    lResult = 0;
    switch (uMsg) {
        case WM_CREATE:
            lResult = OnCreate(nullptr);
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            return TRUE;
        case WM_SIZE: {
            SOUI::SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
            if (m_browser != nullptr) {
                m_browser->Resize(LOWORD(lParam), HIWORD(lParam));
            }
            lResult = 0;
            return TRUE;
        }
        case WM_PAINT:
            _OnPaint(reinterpret_cast<SOUI::IRenderTarget*>(wParam));
            return TRUE;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (m_browser != nullptr) {
                m_browser->SendFocusEvent(uMsg == WM_SETFOCUS);
            }
            return TRUE;
        case WM_MOUSEMOVE:
            // While the left button holds the capture, moves outside the
            // control still reach the page, as a drag needs.
            if (m_browser != nullptr) {
                m_browser->SendMouseMoveEvent(uMsg, wParam, lParam);
            }
            return TRUE;
        case WM_MOUSEWHEEL:
            if (m_browser != nullptr) {
                m_browser->SendMouseWheelEvent(uMsg, wParam, lParam);
            }
            return TRUE;
        case WM_IME_STARTCOMPOSITION:
            return TRUE;
        case kPageLoaded:
            return TRUE;
        case kCancelDownload:
            lResult = _OnCancelDownload();
            return TRUE;
        case kTitleChanged: {
            EventTitleChange evt(this);
            evt.title = lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            FireEvent(evt);
            return TRUE;
        }
        default:
            break;
    }
    if (uMsg >= WM_LBUTTONDOWN && uMsg <= WM_MBUTTONDBLCLK) {
        // The press takes the host's mouse capture and the release gives it
        // back: a drag that leaves the control still reaches the page.
        if (uMsg == WM_LBUTTONDOWN) {
            SetCapture();
        } else if (uMsg == WM_LBUTTONUP) {
            ReleaseCapture();
        }
        if (m_browser != nullptr) {
            m_browser->SendMouseClickEvent(uMsg, wParam, lParam);
        }
        return TRUE;
    }
    if (uMsg >= WM_KEYDOWN && uMsg <= kLastKeyMessage) {
        if (m_browser != nullptr) {
            m_browser->SendKeyEvent(uMsg, wParam, lParam);
        }
        return TRUE;
    }
    return SOUI::SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

bool OsrCefWnd::OnJsMessage(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage> message) {
    EventWebViewNotify evt(this);
    evt.name = SOUI::SStringW(message->GetName().ToWString().c_str());
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (args != nullptr && args->GetSize() > 0 && args->GetType(0) == VTYPE_STRING) {
        evt.data = SOUI::SStringW(args->GetString(0).ToWString().c_str());
    }
    FireEvent(evt);
    return evt.handled > 0;
}

void OsrCefWnd::OnDownloadUpdate(const wchar_t* path, int64_t totalMb, int64_t percent, float speed,
                                 int64_t receivedMb, bool complete) {
    EventUpdateNotify evt(this, path, totalMb, percent, speed, receivedMb, complete, nullptr);
    evt.window = this;
    FireEvent(evt);
}

void OsrCefWnd::OnCallNativeBrowser(std::wstring url) {
    KESTRIN::PostRecord<kCallNativeBrowser>(m_hostWnd, KESTRIN::CopyText(url));
}

void OsrCefWnd::OnOpenBrowser(std::wstring url) {
    KESTRIN::PostRecord<kOpenBrowser>(m_hostWnd, KESTRIN::CopyText(url));
}

void OsrCefWnd::OnPlayEnd(bool flag) {
    EventPlayerEnd evt(this);
    evt.flag = flag;
    FireEvent(evt);
}

void OsrCefWnd::OnEndInstruction() {
    if (m_hostWnd != nullptr) {
        PostMessageW(m_hostWnd, kEndInstruction, 0, 0);
    }
}

void OsrCefWnd::OnTokenFailed() {
    if (m_hostWnd != nullptr) {
        PostMessageW(m_hostWnd, kTokenFailed, 0, 0);
    }
}

}  // namespace KESTRIN
