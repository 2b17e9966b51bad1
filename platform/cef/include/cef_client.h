// The handlers through which the browser process learns about a browser.
#pragma once

#include "cef_browser.h"
#include "cef_context_menu_handler.h"
#include "cef_download_handler.h"
#include "cef_focus_handler.h"
#include "cef_keyboard_handler.h"
#include "cef_render_handler.h"

// How a page asks for a new window.
typedef enum {
    WOD_UNKNOWN = 0,
    WOD_CURRENT_TAB = 1,
    WOD_SINGLETON_TAB = 2,
    WOD_NEW_FOREGROUND_TAB = 3,
    WOD_NEW_BACKGROUND_TAB = 4,
    WOD_NEW_POPUP = 5,
    WOD_NEW_WINDOW = 6,
} cef_window_open_disposition_t;

typedef enum { RV_CANCEL = 0, RV_CONTINUE = 1, RV_CONTINUE_ASYNC = 2 } cef_return_value_t;

typedef enum {
    TS_ABNORMAL_TERMINATION = 0,
    TS_PROCESS_WAS_KILLED = 1,
    TS_PROCESS_CRASHED = 2,
    TS_PROCESS_OOM = 3,
} cef_termination_status_t;

struct CefPopupFeatures {
    int x = 0, y = 0, width = 0, height = 0;
    bool xSet = false, ySet = false, widthSet = false, heightSet = false;
};

// A request of a page: read only in this layer.
class CefRequest : public virtual CefBaseRefCounted {
public:
    virtual CefString GetURL() = 0;
    virtual CefString GetMethod() = 0;
};

// Resource loads only go on here (RV_CONTINUE); nothing waits on this.
class CefRequestCallback : public virtual CefBaseRefCounted {
public:
    virtual void Continue(bool /*allow*/) {}
    virtual void Cancel() {}
};

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
public:
    typedef cef_window_open_disposition_t WindowOpenDisposition;
    // A page asks for a new window (a target="_blank" link is
    // WOD_NEW_FOREGROUND_TAB, window.open WOD_NEW_POPUP). true: none is made;
    // false: a new browser of the client (or of the client set here) shows it.
    virtual bool OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                               const CefString& /*target_url*/, const CefString& /*target_frame_name*/,
                               WindowOpenDisposition /*target_disposition*/, bool /*user_gesture*/,
                               const CefPopupFeatures& /*popupFeatures*/, CefWindowInfo& /*windowInfo*/,
                               CefRefPtr<CefClient>& /*client*/, CefBrowserSettings& /*settings*/,
                               bool* /*no_javascript_access*/) {
        return false;
    }
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> /*browser*/) {}
    // false: go on closing.
    virtual bool DoClose(CefRefPtr<CefBrowser> /*browser*/) { return false; }
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) {}
};

class CefLoadHandler : public virtual CefBaseRefCounted {
public:
    typedef cef_errorcode_t ErrorCode;
    typedef cef_transition_type_t TransitionType;
    virtual void OnLoadingStateChange(CefRefPtr<CefBrowser> /*browser*/, bool /*isLoading*/,
                                      bool /*canGoBack*/, bool /*canGoForward*/) {}
    virtual void OnLoadStart(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                             TransitionType /*transition_type*/) {}
    virtual void OnLoadEnd(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                           int /*httpStatusCode*/) {}
    virtual void OnLoadError(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                             ErrorCode /*errorCode*/, const CefString& /*errorText*/,
                             const CefString& /*failedUrl*/) {}
};

class CefDisplayHandler : public virtual CefBaseRefCounted {
public:
    virtual void OnAddressChange(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                 const CefString& /*url*/) {}
    virtual void OnTitleChange(CefRefPtr<CefBrowser> /*browser*/, const CefString& /*title*/) {}
};

class CefRequestHandler : public virtual CefBaseRefCounted {
public:
    typedef cef_return_value_t ReturnValue;
    typedef cef_termination_status_t TerminationStatus;
    // A navigation of the main frame is about to start; true cancels it.
    virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                CefRefPtr<CefRequest> /*request*/, bool /*user_gesture*/,
                                bool /*is_redirect*/) {
        return false;
    }
    // Each resource request as it starts. Only RV_CONTINUE is honoured: the
    // engine has started the request already.
    virtual ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                             CefRefPtr<CefRequest> /*request*/,
                                             CefRefPtr<CefRequestCallback> /*callback*/) {
        return RV_CONTINUE;
    }
    // The page's process ended; a later load starts a new one.
    virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> /*browser*/, TerminationStatus /*status*/) {}
};

class CefClient : public virtual CefBaseRefCounted {
public:
    virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
    virtual CefRefPtr<CefDownloadHandler> GetDownloadHandler() { return nullptr; }
    virtual CefRefPtr<CefFocusHandler> GetFocusHandler() { return nullptr; }
    virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderHandler> GetRenderHandler() { return nullptr; }
    virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }
    virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
    virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
    // A message that a render process sent for this browser (true: handled).
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> /*browser*/, CefProcessId /*source_process*/,
                                          CefRefPtr<CefProcessMessage> /*message*/) {
        return false;
    }
};
