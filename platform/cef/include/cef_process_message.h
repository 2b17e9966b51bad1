// A named message with an argument list, sent between the browser process and
// a render process.
#pragma once

#include "cef_values.h"

class CefProcessMessage : public CefBaseRefCounted {
public:
    static CefRefPtr<CefProcessMessage> Create(const CefString& name);

    bool IsValid() const { return true; }
    CefString GetName() const { return m_name; }
    CefRefPtr<CefListValue> GetArgumentList() const { return m_args; }
    CefRefPtr<CefProcessMessage> Copy() const;

private:
    explicit CefProcessMessage(const CefString& name);
    CefString m_name;
    CefRefPtr<CefListValue> m_args;
    IMPLEMENT_REFCOUNTING(CefProcessMessage);
};
