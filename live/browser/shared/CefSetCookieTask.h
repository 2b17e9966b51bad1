// Sets the cookies of one CookieInfo under one URL.
#pragma once

#include "CookieInfo.h"
#include "cef_cookie.h"
#include "cef_task.h"

class CefSetCookieTask : public CefTask {
public:
    CefSetCookieTask(CefRefPtr<CefCookieManager> manager, const CookieInfo& info, const CefString& url);
    // Each cookie in name order: the record's domain, path "/", a session
    // cookie, neither secure nor HTTP-only. A refused cookie is skipped.
    void Execute() override;

private:
    CefRefPtr<CefCookieManager> m_manager;
    CefString m_url;
    CookieInfo m_info;
    IMPLEMENT_REFCOUNTING(CefSetCookieTask);
};
