// Cookies of the engine's web context, set the way the browser layer's
// callers expect: checked against their URL, and ahead of later loads.
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>

#include "../engine/CEngine.h"
#include "Loglane.h"
#include "cef_cookie.h"
#include "cef_task.h"

namespace KesCef {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

// The host of an http(s) URL, or empty.
std::string HttpHost(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr)
        return std::string();
    std::string scheme = g_uri_get_scheme(uri) != nullptr ? Lower(g_uri_get_scheme(uri)) : "";
    std::string host = g_uri_get_host(uri) != nullptr ? Lower(g_uri_get_host(uri)) : "";
    g_uri_unref(uri);
    return scheme == "http" || scheme == "https" ? host : std::string();
}

bool DomainMatches(const std::string& host, std::string domain) {
    domain = Lower(domain);
    if (!domain.empty() && domain[0] == '.')
        domain.erase(0, 1);
    if (domain.empty())
        return false;
    return host == domain || (host.size() > domain.size() &&
                              host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                              host[host.size() - domain.size() - 1] == '.');
}

struct PendingSet {
    CefRefPtr<CefSetCookieCallback> callback;
};

class CCookieManagerImpl : public CefCookieManager {
public:
    bool SetCookie(const CefString& url, const CefCookie& cookie,
                   CefRefPtr<CefSetCookieCallback> callback) override {
        CEngine& engine = Engine();
        if (!engine.started || engine.context == nullptr)
            return false;
        std::string host = HttpHost(url.ToString());
        if (host.empty()) {
            Loglane::ErrorLog("CefCookieManager::SetCookie: refused, not an http(s) URL with a host: \"%s\"",
                              url.c_str());
            return false;
        }
        std::string domain = cookie.domain.ToString();
        if (domain.empty()) {
            domain = host;  // a host cookie
        } else if (!DomainMatches(host, domain)) {
            Loglane::ErrorLog("CefCookieManager::SetCookie: refused, domain \"%s\" does not match \"%s\"",
                              domain.c_str(), host.c_str());
            return false;
        }
        std::string path = cookie.path.empty() ? "/" : cookie.path.ToString();
        SoupCookie* soup =
            soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), domain.c_str(), path.c_str(), -1);
        soup_cookie_set_secure(soup, cookie.secure);
        soup_cookie_set_http_only(soup, cookie.httponly);
        if (cookie.has_expires) {
            const CefTime& t = cookie.expires;
            GDateTime* expires =
                g_date_time_new_utc(t.year, t.month, t.day_of_month, t.hour, t.minute, t.second);
            if (expires != nullptr) {
                soup_cookie_set_expires(soup, expires);
                g_date_time_unref(expires);
            }
        }
        WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(
            webkit_web_context_get_website_data_manager(engine.context));
        ++engine.pendingCookies;
        webkit_cookie_manager_add_cookie(manager, soup, nullptr, _OnAdded, new PendingSet{callback});
        soup_cookie_free(soup);
        Nudge();
        return true;
    }

    bool FlushStore(CefRefPtr<CefCompletionCallback> callback) override {
        if (callback != nullptr)
            callback->OnComplete();
        return true;
    }

private:
    static void _OnAdded(GObject* source, GAsyncResult* result, gpointer data) {
        PendingSet* pending = static_cast<PendingSet*>(data);
        GError* error = nullptr;
        gboolean ok = webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
        if (!ok) {
            Loglane::ErrorLog("CefCookieManager::SetCookie: the engine did not store the cookie: %s",
                              error != nullptr ? error->message : "");
            g_clear_error(&error);
        }
        if (pending->callback != nullptr)
            pending->callback->OnComplete(ok != FALSE);
        delete pending;
        CEngine& engine = Engine();
        if (--engine.pendingCookies == 0) {
            OnCookiesSettled();
        }
    }
    IMPLEMENT_REFCOUNTING(CCookieManagerImpl);
};

class CCompleteTask : public CefTask {
public:
    explicit CCompleteTask(CefRefPtr<CefCompletionCallback> callback) : m_callback(callback) {}
    void Execute() override { m_callback->OnComplete(); }

private:
    CefRefPtr<CefCompletionCallback> m_callback;
    IMPLEMENT_REFCOUNTING(CCompleteTask);
};

}  // namespace
}  // namespace KesCef

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(CefRefPtr<CefCompletionCallback> callback) {
    if (!KesCef::Engine().started)
        return nullptr;
    static CefRefPtr<CefCookieManager> manager = new KesCef::CCookieManagerImpl();
    if (callback != nullptr)
        CefPostTask(TID_UI, new KesCef::CCompleteTask(callback));
    return manager;
}
