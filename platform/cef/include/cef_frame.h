// One frame of a browser's page.
#pragma once

#include "cef_base.h"

class CefBrowser;

class CefFrame : public virtual CefBaseRefCounted {
public:
    virtual bool IsValid() = 0;
    virtual bool IsMain() = 0;
    virtual bool IsFocused() { return IsMain(); }
    virtual CefString GetName() { return CefString(); }
    virtual int64_t GetIdentifier() = 0;
    virtual CefString GetURL() = 0;
    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    // Runs script in the page; script_url names it in error reports.
    virtual void ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) = 0;
    virtual void LoadURL(const CefString& url) = 0;
};
