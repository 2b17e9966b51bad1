// The page asks for the keyboard focus.
#pragma once

#include "cef_browser.h"

typedef enum { FOCUS_SOURCE_NAVIGATION = 0, FOCUS_SOURCE_SYSTEM } cef_focus_source_t;

class CefFocusHandler : public virtual CefBaseRefCounted {
public:
    typedef cef_focus_source_t FocusSource;
    virtual void OnTakeFocus(CefRefPtr<CefBrowser> /*browser*/, bool /*next*/) {}
    // The browser is about to take the focus; true: it does not.
    virtual bool OnSetFocus(CefRefPtr<CefBrowser> /*browser*/, FocusSource /*source*/) { return false; }
    virtual void OnGotFocus(CefRefPtr<CefBrowser> /*browser*/) {}
};
