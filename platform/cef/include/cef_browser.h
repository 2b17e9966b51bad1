// A browser (one page view) and its host side in the browser process.
#pragma once

#include <vector>

#include "cef_frame.h"
#include "cef_process_message.h"
#include "windows.h"

class CefBrowserHost;
class CefClient;

typedef enum { MBT_LEFT = 0, MBT_MIDDLE, MBT_RIGHT } cef_mouse_button_type_t;

typedef enum {
    EVENTFLAG_NONE = 0,
    EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
    EVENTFLAG_SHIFT_DOWN = 1 << 1,
    EVENTFLAG_CONTROL_DOWN = 1 << 2,
    EVENTFLAG_ALT_DOWN = 1 << 3,
    EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
    EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
    EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
    EVENTFLAG_COMMAND_DOWN = 1 << 7,
    EVENTFLAG_NUM_LOCK_ON = 1 << 8,
    EVENTFLAG_IS_KEY_PAD = 1 << 9,
    EVENTFLAG_IS_LEFT = 1 << 10,
    EVENTFLAG_IS_RIGHT = 1 << 11,
} cef_event_flags_t;

// A point in view coordinates with the event flags above.
struct CefMouseEvent {
    int x = 0;
    int y = 0;
    uint32_t modifiers = 0;
};

typedef enum {
    KEYEVENT_RAWKEYDOWN = 0,
    KEYEVENT_KEYDOWN,
    KEYEVENT_KEYUP,
    KEYEVENT_CHAR
} cef_key_event_type_t;

// A key with its Windows key code (VK_...). The engine types characters from
// the key presses themselves, so KEYEVENT_CHAR events give the page nothing.
struct CefKeyEvent {
    cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
    uint32_t modifiers = 0;
    int windows_key_code = 0;
    int native_key_code = 0;
    int is_system_key = 0;
    char16_t character = 0;
    char16_t unmodified_character = 0;
    int focus_on_editable_field = 0;
};

typedef void* CefEventHandle;

typedef enum { PET_VIEW = 0, PET_POPUP } cef_paint_element_type_t;

struct CefPoint {
    int x = 0, y = 0;
    CefPoint() = default;
    CefPoint(int x_, int y_) : x(x_), y(y_) {}
};

class CefBrowser : public virtual CefBaseRefCounted {
public:
    // Only in the browser process; null in a render process.
    virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
    virtual int GetIdentifier() = 0;
    virtual bool IsSame(CefRefPtr<CefBrowser> that) {
        return that.get() != nullptr && that->GetIdentifier() == GetIdentifier();
    }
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
    void SetAsPopup(HWND parent, const CefString& windowName) {
        parent_window = parent;
        window_name = windowName;
        windowless_rendering_enabled = false;
    }

    CefString window_name;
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
    static CefRefPtr<CefBrowser> CreateBrowserSync(const CefWindowInfo& windowInfo,
                                                   CefRefPtr<CefClient> client, const CefString& url,
                                                   const CefBrowserSettings& settings,
                                                   CefRefPtr<CefRequestContext> request_context);

    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual CefRefPtr<CefClient> GetClient() = 0;
    // Asks the life-span handler's DoClose (unless force_close), then
    // OnBeforeClose; the page goes away on the next loop work.
    virtual void CloseBrowser(bool force_close) = 0;
    virtual HWND GetWindowHandle() = 0;
    // Windowless: the render handler's GetViewRect gives the new size.
    virtual void WasResized() {}
    virtual void WasHidden(bool /*hidden*/) {}
    virtual void SetFocus(bool /*focus*/) {}
    // Windowless: a paint of the whole view follows.
    virtual void Invalidate(cef_paint_element_type_t /*type*/) {}

    // Input as the user would give it, in view coordinates.
    virtual void SendKeyEvent(const CefKeyEvent& /*event*/) {}
    virtual void SendMouseClickEvent(const CefMouseEvent& /*event*/, cef_mouse_button_type_t /*type*/,
                                     bool /*mouseUp*/, int /*clickCount*/) {}
    virtual void SendMouseMoveEvent(const CefMouseEvent& /*event*/, bool /*mouseLeave*/) {}
    virtual void SendMouseWheelEvent(const CefMouseEvent& /*event*/, int /*deltaX*/, int /*deltaY*/) {}
    virtual void SendFocusEvent(bool /*setFocus*/) {}

    // The engine's inspector for this browser, in a window of its own.
    virtual void ShowDevTools(const CefWindowInfo& /*windowInfo*/, CefRefPtr<CefClient> /*client*/,
                              const CefBrowserSettings& /*settings*/,
                              const CefPoint& /*inspect_element_at*/) {}
    virtual void CloseDevTools() {}
    virtual bool HasDevTools() { return false; }
};
