#include "CefSetCookieTask.h"

CefSetCookieTask::CefSetCookieTask(CefRefPtr<CefCookieManager> manager, const CookieInfo& info,
                                   const CefString& url)
    : m_manager(manager), m_url(url), m_info(info) {}

void CefSetCookieTask::Execute() {
    if (m_manager == nullptr) {
        return;
    }
    for (const auto& entry : m_info.cookies) {
        CefCookie cookie;
        cookie.name = entry.first;
        cookie.value = entry.second;
        cookie.domain = m_info.domain;
        cookie.path = "/";
        cookie.secure = false;
        cookie.httponly = false;
        cookie.has_expires = false;
        m_manager->SetCookie(m_url, cookie, nullptr);
    }
}
