// A browser (one page view) and its host side in the browser process.
#pragma once

#include <vector>

#include "cef_frame.h"
#include "cef_process_message.h"
#include "windows.h"

class CefBrowserHost;
class CefClient;

class CefBrowser : public virtual CefBaseRefCounted {
public:
    // Only in the browser process; null in a render process.
    virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
    virtual int GetIdentifier() = 0;
    virtual bool IsSame(CefRefPtr<CefBrowser> that) { return that.get() != nullptr && that->GetIdentifier() == GetIdentifier(); }
    virtual bool IsPopup() { return false; }
    virtual bool IsLoading() = 0;
    virtual void Reload() = 0;
    virtual void ReloadIgnoreCache() { Reload(); }
    virtual void StopLoad() = 0;
    virtual bool CanGoBack() { return false; }
    virtual bool CanGoForward() { return false; }
    virtual void GoBack() {}
    virtual void GoForward() {}
    virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
    virtual CefRefPtr<CefFrame> GetFocusedFrame() { return GetMainFrame(); }
    // From a render process: the message reaches CefClient::OnProcessMessageReceived
    // of the browser's client. From the browser process: to the render process.
    virtual bool SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) = 0;
};

// Where and how a browser is shown.
class CefWindowInfo {
public:
    void SetAsChild(HWND parent, RECT windowRect) {
        parent_window = parent;
        x = windowRect.left;
        y = windowRect.top;
        width = windowRect.right - windowRect.left;
        height = windowRect.bottom - windowRect.top;
        windowless_rendering_enabled = false;
    }
    void SetAsWindowless(HWND parent) {
        parent_window = parent;
        windowless_rendering_enabled = true;
    }

    HWND parent_window = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    bool windowless_rendering_enabled = false;
};

struct CefBrowserSettings {
    int windowless_frame_rate = 30;
    cef_state_t javascript = STATE_DEFAULT;
    cef_state_t webgl = STATE_DEFAULT;
    cef_state_t plugins = STATE_DEFAULT;
    cef_state_t web_security = STATE_DEFAULT;
};

// Only the global request context exists in this layer: pass null.
class CefRequestContext : public virtual CefBaseRefCounted {};

class CefBrowserHost : public virtual CefBaseRefCounted {
public:
    // A browser of the client showing url, or null when the browser layer did
    // not start or the browser cannot be made. Browser process, UI thread.
    static CefRefPtr<CefBrowser> CreateBrowserSync(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                                   const CefString& url, const CefBrowserSettings& settings,
                                                   CefRefPtr<CefRequestContext> request_context);

    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual CefRefPtr<CefClient> GetClient() = 0;
    // Asks the life-span handler's DoClose (unless force_close), then
    // OnBeforeClose; the page goes away on the next loop work.
    virtual void CloseBrowser(bool force_close) = 0;
    virtual HWND GetWindowHandle() = 0;
    virtual void WasResized() {}
    virtual void WasHidden(bool /*hidden*/) {}
    virtual void SetFocus(bool /*focus*/) {}
};
