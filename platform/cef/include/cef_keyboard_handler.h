// Keys around the page: before it sees them, and those it did not take.
#pragma once

#include "cef_browser.h"

class CefKeyboardHandler : public virtual CefBaseRefCounted {
public:
    // Before the page; true keeps the key from it.
    virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& /*event*/,
                               CefEventHandle /*os_event*/, bool* /*is_keyboard_shortcut*/) {
        return false;
    }
    // A key press the page did not take; true: handled here.
    virtual bool OnKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& /*event*/,
                            CefEventHandle /*os_event*/) {
        return false;
    }
};
