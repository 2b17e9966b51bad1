// Cookies of the browser process.
#pragma once

#include "cef_base.h"

struct CefCookie {
    CefString name;
    CefString value;
    CefString domain;
    CefString path;
    bool secure = false;
    bool httponly = false;
    CefTime creation;
    CefTime last_access;
    bool has_expires = false;
    CefTime expires;
};

class CefCompletionCallback : public virtual CefBaseRefCounted {
public:
    virtual void OnComplete() = 0;
};

class CefSetCookieCallback : public virtual CefBaseRefCounted {
public:
    virtual void OnComplete(bool success) = 0;
};

class CefCookieManager : public virtual CefBaseRefCounted {
public:
    // The manager of the browser layer's cookies; null before it started.
    static CefRefPtr<CefCookieManager> GetGlobalManager(CefRefPtr<CefCompletionCallback> callback);

    // Refuses (false) a URL that is not http(s) with a host, and a cookie
    // whose domain does not match that host. Loads started after a
    // successful SetCookie carry the cookie.
    virtual bool SetCookie(const CefString& url, const CefCookie& cookie,
                           CefRefPtr<CefSetCookieCallback> callback) = 0;
    virtual bool FlushStore(CefRefPtr<CefCompletionCallback> callback) = 0;
};
