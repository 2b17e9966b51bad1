#include "CBrowserImpl.h"

#include <map>
#include <string>

#include "../engine/CEngine.h"
#include "CDownload.h"
#include "Loglane.h"

namespace KesCef {

namespace {
const wchar_t kWindowClass[] = L"KesCefBrowserWindow";

std::map<HWND, CBrowserImpl*>& ByWindow() {
    static std::map<HWND, CBrowserImpl*> byWindow;
    return byWindow;
}

// The Win32 child window that stands for a windowed browser: its size and
// visibility drive the engine's window on the display.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = ByWindow().find(window);
    if (it != ByWindow().end()) {
        if (message == WM_SIZE) {
            it->second->OnNativeResize(LOWORD(lParam), HIWORD(lParam));
        } else if (message == WM_SHOWWINDOW) {
            it->second->OnNativeShow(wParam != FALSE);
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterWindowClass() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = kWindowClass;
        registered = RegisterClassExW(&wc) != 0;
    }
    return registered;
}

// The engine's load failures as the browser layer's error codes.
cef_errorcode_t ErrorCode(GError* error) {
    if (error == nullptr)
        return ERR_FAILED;
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
            case WEBKIT_NETWORK_ERROR_CANCELLED:
                return ERR_ABORTED;
            case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
                return ERR_UNKNOWN_URL_SCHEME;
            default:
                break;
        }
        if (g_strrstr(error->message != nullptr ? error->message : "", "refused") != nullptr) {
            return ERR_CONNECTION_REFUSED;
        }
        return ERR_FAILED;
    }
    if (error->domain == WEBKIT_POLICY_ERROR &&
        error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
        return ERR_ABORTED;
    }
    if (error->domain == G_IO_ERROR) {
        if (error->code == G_IO_ERROR_CONNECTION_REFUSED)
            return ERR_CONNECTION_REFUSED;
        if (error->code == G_IO_ERROR_TIMED_OUT)
            return ERR_TIMED_OUT;
    }
    if (error->domain == G_RESOLVER_ERROR)
        return ERR_NAME_NOT_RESOLVED;
    return ERR_FAILED;
}

// A request as the handlers see it: a copy of its method and URL.
class CRequest : public CefRequest {
public:
    explicit CRequest(WebKitURIRequest* request) {
        const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        const gchar* method = request != nullptr ? webkit_uri_request_get_http_method(request) : nullptr;
        m_url = uri != nullptr ? uri : "";
        m_method = method != nullptr ? method : "GET";
    }
    CefString GetURL() override { return m_url; }
    CefString GetMethod() override { return m_method; }

private:
    std::string m_url;
    std::string m_method;
    IMPLEMENT_REFCOUNTING(CRequest);
};

CefRefPtr<CefRequestHandler> RequestHandler(CefRefPtr<CefClient> client) {
    return client != nullptr ? client->GetRequestHandler() : nullptr;
}

CefRefPtr<CefProcessMessage> MessageFrom(WebKitUserMessage* message) {
    CefRefPtr<CefProcessMessage> out = CefProcessMessage::Create(webkit_user_message_get_name(message));
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("av"))) {
        return out;
    }
    CefRefPtr<CefListValue> args = out->GetArgumentList();
    gsize n = g_variant_n_children(parameters);
    for (gsize k = 0; k < n; ++k) {
        GVariant* boxed = g_variant_get_child_value(parameters, k);
        GVariant* v = g_variant_get_variant(boxed);
        if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) {
            args->SetString(k, g_variant_get_string(v, nullptr));
        } else if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) {
            args->SetInt(k, g_variant_get_int32(v));
        } else if (g_variant_is_of_type(v, G_VARIANT_TYPE_DOUBLE)) {
            args->SetDouble(k, g_variant_get_double(v));
        } else if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) {
            args->SetBool(k, g_variant_get_boolean(v));
        } else {
            args->SetNull(k);
        }
        g_variant_unref(v);
        g_variant_unref(boxed);
    }
    return out;
}
// The frame of a page that asked for a new window, when it is not the main
// frame: the engine names it only by the address it sent as the request's
// referrer (empty when it sent none), so it is a frame of that address that
// can be told apart from the main frame, not one to run script in.
class CRequestingFrame : public CefFrame {
public:
    CRequestingFrame(CefRefPtr<CefBrowser> browser, std::string url)
        : m_browser(browser), m_url(std::move(url)) {}
    bool IsValid() override { return true; }
    bool IsMain() override { return false; }
    int64_t GetIdentifier() override { return 0; }
    CefString GetURL() override { return CefString(m_url); }
    CefRefPtr<CefBrowser> GetBrowser() override { return m_browser; }
    void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
    void LoadURL(const CefString&) override {}

private:
    CefRefPtr<CefBrowser> m_browser;
    std::string m_url;
    IMPLEMENT_REFCOUNTING(CRequestingFrame);
};

// "scheme://host[:port]" of an address, lower case; "" when it has none.
std::string OriginOfUrl(const std::string& url) {
    size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0)
        return std::string();
    size_t end = url.find_first_of("/?#", colon + 3);
    std::string origin = url.substr(0, end);
    for (char& c : origin)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return origin.size() > colon + 3 ? origin : std::string();
}

}  // namespace

bool CMainFrame::IsValid() {
    return m_browser != nullptr && !m_browser->IsClosed();
}

CefString CMainFrame::GetURL() {
    if (m_browser == nullptr || m_browser->View() == nullptr)
        return CefString();
    const gchar* uri = webkit_web_view_get_uri(m_browser->View());
    return uri != nullptr ? CefString(uri) : CefString();
}

CefRefPtr<CefBrowser> CMainFrame::GetBrowser() {
    return m_browser;
}

void CMainFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) {
    if (!IsValid() || m_browser->View() == nullptr)
        return;
    // The page's own process runs it (through the extension), as a render
    // process would; no result comes back.
    GVariant* parameters = g_variant_new("(ssi)", code.c_str(), script_url.c_str(), start_line);
    webkit_web_view_send_message_to_page(
        m_browser->View(), webkit_user_message_new("kes-cef-execute", parameters), nullptr, nullptr, nullptr);
    Nudge();
}

void CMainFrame::LoadURL(const CefString& url) {
    if (IsValid())
        m_browser->Load(url.ToString());
}

CefRefPtr<CBrowserImpl> CBrowserImpl::Create(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                             const CefString& url,
                                             const CefBrowserSettings& browserSettings) {
    CEngine& engine = Engine();
    CefRefPtr<CBrowserImpl> browser = new CBrowserImpl();
    browser->m_id = engine.nextBrowserId++;
    browser->m_client = client;
    browser->m_mainFrame = new CMainFrame(browser.get());
    browser->m_windowless = windowInfo.windowless_rendering_enabled;
    int frameRate = browserSettings.windowless_frame_rate > 0 ? browserSettings.windowless_frame_rate : 30;
    browser->m_frameIntervalMs = 1000 / (frameRate < 60 ? frameRate : 60);
    HookDownloads();

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Pages may call window.open without a click; the life-span handler
    // decides what becomes of it, as it does for every other new window.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    // The inspector is there for ShowDevTools.
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    if (!engine.userAgent.empty()) {
        webkit_settings_set_user_agent(settings, engine.userAgent.c_str());
    }
    // Related to the engine's seed page: every page of this program runs in
    // its one web process (started ahead), unless the engine itself moves a
    // page of another site to a process of its own.
    browser->m_view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", ProcessSeed(), "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_ref_sink(browser->m_view);

    int width = windowInfo.width > 0 ? windowInfo.width : 800;
    int height = windowInfo.height > 0 ? windowInfo.height : 600;
    bool embedded = false;
    if (browser->m_windowless) {
        browser->m_toplevel = gtk_offscreen_window_new();
    } else {
        if (RegisterWindowClass()) {
            DWORD style =
                windowInfo.parent_window != nullptr ? (WS_CHILD | WS_VISIBLE) : (WS_POPUP | WS_VISIBLE);
            browser->m_window =
                CreateWindowExW(0, kWindowClass, L"", style, windowInfo.x, windowInfo.y, width, height,
                                windowInfo.parent_window, nullptr, nullptr, nullptr);
            if (browser->m_window != nullptr)
                ByWindow()[browser->m_window] = browser.get();
        }
        // With windows on the display, the view sits inside its parent's
        // window, at its child window's place, and moves and hides with it.
        if (browser->m_window != nullptr && windowInfo.parent_window != nullptr) {
            gtk_widget_show(GTK_WIDGET(browser->m_view));
            embedded = KesEmbedChildWidget(browser->m_window, browser->m_view) != FALSE;
        }
        if (!embedded) {
            browser->m_toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_decorated(GTK_WINDOW(browser->m_toplevel), FALSE);
        }
    }
    if (browser->m_windowless) {
        gtk_widget_set_size_request(browser->m_toplevel, width, height);
    } else if (!embedded) {
        gtk_window_set_default_size(GTK_WINDOW(browser->m_toplevel), width, height);
    }
    if (browser->m_toplevel != nullptr) {
        gtk_container_add(GTK_CONTAINER(browser->m_toplevel), GTK_WIDGET(browser->m_view));
        gtk_widget_show_all(browser->m_toplevel);
    }
    // The view takes the keys that reach its window.
    gtk_widget_grab_focus(GTK_WIDGET(browser->m_view));
    if (browser->m_windowless)
        browser->_ApplyViewRect();
    browser->_ConnectInput();

    g_signal_connect(browser->m_view, "load-changed", G_CALLBACK(_OnLoadChanged), browser.get());
    g_signal_connect(browser->m_view, "load-failed", G_CALLBACK(_OnLoadFailed), browser.get());
    g_signal_connect(browser->m_view, "notify::title", G_CALLBACK(_OnTitle), browser.get());
    g_signal_connect(browser->m_view, "user-message-received", G_CALLBACK(_OnUserMessage), browser.get());
    g_signal_connect(browser->m_view, "web-process-terminated", G_CALLBACK(_OnWebProcessTerminated),
                     browser.get());
    g_signal_connect(browser->m_view, "create", G_CALLBACK(_OnCreate), browser.get());
    g_signal_connect(browser->m_view, "decide-policy", G_CALLBACK(_OnDecidePolicy), browser.get());
    g_signal_connect(browser->m_view, "resource-load-started", G_CALLBACK(_OnResourceLoadStarted),
                     browser.get());

    engine.browsers.push_back(browser);
    if (client != nullptr) {
        if (CefRefPtr<CefLifeSpanHandler> life = client->GetLifeSpanHandler()) {
            life->OnAfterCreated(browser.get());
        }
    }
    if (!url.empty()) {
        browser->Load(url.ToString());
    }
    Nudge();
    return browser;
}

// The engine's list holds every browser until DestroyNow, so the view and
// windows are gone by now.
CBrowserImpl::~CBrowserImpl() = default;

namespace {

// A navigation that has not committed within this bound no longer holds the
// others back. A page loaded again after it was passed over waits twice as
// long each time, so that a slow machine or server gets its late page.
constexpr guint kNavigationStartBoundMs = 3000;
// How often a page is loaded again after its start was passed over, and
// after its web process ended, before it is left as it is.
constexpr int kLateLoadTries = 3;
constexpr int kEndedProcessReloads = 3;

gboolean OnNavigationBound(gpointer data) {
    CEngine& engine = Engine();
    const int id = GPOINTER_TO_INT(data);
    engine.navigatingBound = 0;
    if (engine.navigatingBrowser == id) {
        engine.navigatingBrowser = 0;
        for (const CefRefPtr<CBrowserImpl>& browser : engine.browsers) {
            if (browser->GetIdentifier() == id)
                browser->PassOver();
        }
        OnNavigationSettled(id);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void CBrowserImpl::Load(const std::string& url) {
    // A load the program asks for starts its tries afresh.
    m_lateTries = 0;
    m_endedReloads = 0;
    m_late = false;
    _StartOrHold(url);
}

void CBrowserImpl::_StartOrHold(const std::string& url) {
    if (m_closed || m_view == nullptr)
        return;
    m_url = url;
    CEngine& engine = Engine();
    if (engine.pendingCookies > 0 || (engine.navigatingBrowser != 0 && engine.navigatingBrowser != m_id)) {
        // Cookies set before this load go with it; another page's
        // navigation starts first.
        m_heldUrl = url;
        return;
    }
    m_heldUrl.clear();
    engine.navigatingBrowser = m_id;
    if (engine.navigatingBound != 0)
        g_source_remove(engine.navigatingBound);
    engine.navigatingBound =
        g_timeout_add(kNavigationStartBoundMs << m_lateTries, OnNavigationBound, GINT_TO_POINTER(m_id));
    webkit_web_view_load_uri(m_view, url.c_str());
    Nudge();
}

void CBrowserImpl::PassOver() {
    Loglane::InfoLog("CefBrowser %d: its page has not started in %u ms; the next page goes on", m_id,
                     kNavigationStartBoundMs << m_lateTries);
    // The engine may have lost this navigation to the one that starts next
    // in the same web process: it is started again once the engine has taken
    // the others, and the last try is left to take as long as it takes.
    m_late = m_lateTries < kLateLoadTries;
}

bool CBrowserImpl::RetryLateLoad() {
    if (!m_late || m_closed || m_url.empty())
        return false;
    m_late = false;
    ++m_lateTries;
    Loglane::InfoLog("CefBrowser %d: its page is loaded again (try %d of %d)", m_id, m_lateTries,
                     kLateLoadTries);
    // The engine cancels the navigation this one replaces: that end is
    // ours, not the program's.
    m_replacingLate = true;
    _StartOrHold(m_url);
    return true;
}

void CBrowserImpl::EndNavigating() {
    // Whatever this browser's navigation came to, it is no longer late.
    m_late = false;
    CEngine& engine = Engine();
    if (engine.navigatingBrowser != m_id)
        return;
    engine.navigatingBrowser = 0;
    if (engine.navigatingBound != 0) {
        g_source_remove(engine.navigatingBound);
        engine.navigatingBound = 0;
    }
    OnNavigationSettled();
}

void CBrowserImpl::FlushHeldLoad() {
    if (!m_heldUrl.empty()) {
        std::string url = m_heldUrl;
        _StartOrHold(url);
    }
}

bool CBrowserImpl::IsLoading() {
    return m_view != nullptr && webkit_web_view_is_loading(m_view);
}

void CBrowserImpl::Reload() {
    if (!m_closed && m_view != nullptr) {
        webkit_web_view_reload(m_view);
        Nudge();
    }
}

void CBrowserImpl::StopLoad() {
    if (!m_closed && m_view != nullptr)
        webkit_web_view_stop_loading(m_view);
}

bool CBrowserImpl::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) {
    if (m_closed || m_view == nullptr || target != PID_RENDERER || message == nullptr)
        return false;
    webkit_web_view_send_message_to_page(m_view, webkit_user_message_new(message->GetName().c_str(), nullptr),
                                         nullptr, nullptr, nullptr);
    Nudge();
    return true;
}

void CBrowserImpl::CloseBrowser(bool force_close) {
    if (m_closed)
        return;
    CefRefPtr<CefLifeSpanHandler> life = m_client != nullptr ? m_client->GetLifeSpanHandler() : nullptr;
    if (!force_close && life != nullptr && life->DoClose(this)) {
        return;
    }
    m_closed = true;
    CefRefPtr<CBrowserImpl> keep(this);
    if (life != nullptr)
        life->OnBeforeClose(this);
    // The page and its windows go on the next loop work, outside the
    // caller's stack.
    AddRef();
    g_idle_add(_OnIdleDestroy, this);
    Nudge();
}

gboolean CBrowserImpl::_OnIdleDestroy(gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    browser->DestroyNow();
    browser->Release();
    return G_SOURCE_REMOVE;
}

void CBrowserImpl::DestroyNow() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_closed = true;
    m_heldUrl.clear();
    EndNavigating();
    // Downloads stop with their browser; none reports to it afterwards.
    std::vector<CefRefPtr<CDownload>> downloads;
    downloads.swap(m_downloads);
    for (const CefRefPtr<CDownload>& download : downloads)
        download->Detach();
    _DisconnectInput();
    if (m_view != nullptr) {
        g_signal_handlers_disconnect_by_data(m_view, this);
        webkit_web_view_try_close(m_view);
    }
    if (m_toplevel != nullptr) {
        gtk_widget_destroy(m_toplevel);
        m_toplevel = nullptr;
    }
    if (m_window != nullptr) {
        KesReleaseChildWidget(m_window);
    }
    if (m_view != nullptr) {
        g_object_unref(m_view);
        m_view = nullptr;
    }
    if (m_window != nullptr) {
        ByWindow().erase(m_window);
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_mainFrame != nullptr)
        m_mainFrame->Detach();
    std::vector<CefRefPtr<CBrowserImpl>>& list = Engine().browsers;
    CefRefPtr<CBrowserImpl> keep(this);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
            list.erase(it);
            break;
        }
    }
    m_client = nullptr;
}

void CBrowserImpl::WasHidden(bool hidden) {
    if (m_windowless) {
        // A hidden windowless view paints nothing until it is shown again.
        m_hidden = hidden;
        if (!hidden)
            _SchedulePaint();
        return;
    }
    OnNativeShow(!hidden);
}

void CBrowserImpl::AddDownload(CDownload* download) {
    m_downloads.push_back(download);
}

void CBrowserImpl::RemoveDownload(CDownload* download) {
    for (auto it = m_downloads.begin(); it != m_downloads.end(); ++it) {
        if (it->get() == download) {
            m_downloads.erase(it);
            return;
        }
    }
}

void CBrowserImpl::OnNativeResize(int width, int height) {
    if (m_toplevel != nullptr && width > 0 && height > 0) {
        gtk_window_resize(GTK_WINDOW(m_toplevel), width, height);
        Nudge();
    }
}

void CBrowserImpl::OnNativeShow(bool show) {
    if (m_toplevel == nullptr || m_windowless)
        return;
    if (show) {
        gtk_widget_show(m_toplevel);
    } else {
        gtk_widget_hide(m_toplevel);
    }
    Nudge();
}

void CBrowserImpl::_OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    CefRefPtr<CBrowserImpl> keep(browser);
    CefRefPtr<CefLoadHandler> load =
        browser->m_client != nullptr ? browser->m_client->GetLoadHandler() : nullptr;
    if (browser->m_replacingLate) {
        if (event == WEBKIT_LOAD_COMMITTED) {
            // The new try (or, when that is still held, the late page after
            // all: its new try is not needed) has committed.
            browser->m_heldUrl.clear();
            browser->m_replacingLate = false;
        } else {
            // The program saw this load start already; and the end before
            // the new try commits is that of the navigation it replaced.
            return;
        }
    }
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
        browser->EndNavigating();
    }
    if (event == WEBKIT_LOAD_STARTED) {
        browser->m_loadFailed = false;
        if (load != nullptr)
            load->OnLoadStart(browser, browser->m_mainFrame.get(), TT_EXPLICIT);
    } else if (event == WEBKIT_LOAD_FINISHED && !browser->m_loadFailed) {
        int status = 0;
        if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view)) {
            if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
                status = static_cast<int>(webkit_uri_response_get_status_code(response));
            }
        }
        if (load != nullptr)
            load->OnLoadEnd(browser, browser->m_mainFrame.get(), status);
    }
}

gboolean CBrowserImpl::_OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                     gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    CefRefPtr<CBrowserImpl> keep(browser);
    if (browser->m_replacingLate) {
        // The cancelled navigation that the new try replaced; any other end
        // is the new try's own.
        if (ErrorCode(error) == ERR_ABORTED)
            return TRUE;
        browser->m_replacingLate = false;
    }
    browser->m_loadFailed = true;
    browser->EndNavigating();
    CefRefPtr<CefLoadHandler> load =
        browser->m_client != nullptr ? browser->m_client->GetLoadHandler() : nullptr;
    if (load != nullptr) {
        load->OnLoadError(browser, browser->m_mainFrame.get(), ErrorCode(error),
                          error != nullptr && error->message != nullptr ? error->message : "",
                          uri != nullptr ? uri : "");
    }
    return TRUE;
}

void CBrowserImpl::_OnTitle(GObject* view, GParamSpec*, gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    const gchar* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    // The engine clears the title at each navigation start; that is no
    // title of a page.
    if (title == nullptr || *title == '\0' || browser->m_client == nullptr)
        return;
    CefRefPtr<CBrowserImpl> keep(browser);
    if (CefRefPtr<CefDisplayHandler> display = browser->m_client->GetDisplayHandler()) {
        display->OnTitleChange(browser, title);
    }
}

gboolean CBrowserImpl::_OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    const char* name = webkit_user_message_get_name(message);
    if (g_strcmp0(name, "kes-cef-log") == 0) {
        GVariant* text = webkit_user_message_get_parameters(message);
        Loglane::ErrorLog("CefBrowser %d: %s", browser->m_id,
                          text != nullptr && g_variant_is_of_type(text, G_VARIANT_TYPE_STRING)
                              ? g_variant_get_string(text, nullptr)
                              : "");
        return TRUE;
    }
    // A page that talks to us has started, even when the engine's word of
    // its commit comes later (on a busy machine, after the next page's): it
    // is not loaded again, which would run its scripts from the start.
    browser->m_late = false;
    if (browser->m_client != nullptr && !browser->m_closed) {
        CefRefPtr<CBrowserImpl> keep(browser);
        browser->m_client->OnProcessMessageReceived(browser, PID_RENDERER, MessageFrom(message));
    }
    return TRUE;
}

void CBrowserImpl::_OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    Loglane::ErrorLog("CefBrowser %d: web process ended (%d)", browser->m_id, static_cast<int>(reason));
    browser->EndNavigating();
    cef_termination_status_t status = TS_ABNORMAL_TERMINATION;
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            status = TS_PROCESS_CRASHED;
            break;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            status = TS_PROCESS_OOM;
            break;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            status = TS_PROCESS_WAS_KILLED;
            break;
    }
    if (browser->m_closed)
        return;
    CefRefPtr<CBrowserImpl> keep(browser);
    if (CefRefPtr<CefRequestHandler> request = RequestHandler(browser->m_client)) {
        request->OnRenderProcessTerminated(browser, status);
    }
    if (browser->m_closed)
        return;
    // An ended web process leaves the page blank for good: it is loaded
    // again, a few times at most (a page that ends its process each time
    // is left). After the other pages of that process have heard of its end,
    // so that they start again in one new process.
    const gchar* current = webkit_web_view_get_uri(browser->m_view);
    if (current != nullptr && *current != '\0' && g_strcmp0(current, "about:blank") != 0)
        browser->m_url = current;
    if (browser->m_url.empty() || browser->m_endedReloads >= kEndedProcessReloads)
        return;
    ++browser->m_endedReloads;
    Loglane::ErrorLog("CefBrowser %d: its page is loaded again after its web process ended (try %d of %d)",
                      browser->m_id, browser->m_endedReloads, kEndedProcessReloads);
    browser->AddRef();
    g_idle_add(_OnIdleReload, browser);
    Nudge();
}

gboolean CBrowserImpl::_OnIdleReload(gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    if (!browser->m_closed) {
        // The shared web process is started again first, for the page to
        // join it.
        ProcessSeed();
        browser->m_late = false;
        browser->_StartOrHold(browser->m_url);
    }
    browser->Release();
    return G_SOURCE_REMOVE;
}

GtkWidget* CBrowserImpl::_OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    if (browser->m_closed || browser->m_client == nullptr)
        return nullptr;
    CefRefPtr<CBrowserImpl> keep(browser);
    CefRefPtr<CRequest> request = new CRequest(webkit_navigation_action_get_request(action));
    // A link's target="_blank" comes as a clicked link; window.open as any
    // other navigation.
    cef_window_open_disposition_t disposition =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
            ? WOD_NEW_FOREGROUND_TAB
            : WOD_NEW_POPUP;
    CefWindowInfo info;
    RECT rect{0, 0, 800, 600};
    info.SetAsChild(nullptr, rect);
    CefRefPtr<CefClient> client = browser->m_client;
    CefBrowserSettings settings;
    bool noJavascriptAccess = false;
    CefPopupFeatures features;
    // The frame that asked: the engine sends its address as the referrer (an
    // origin alone across origins, nothing when the page asked for none).
    // The main frame only when that is the main frame's own origin.
    SoupMessageHeaders* headers =
        webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
    const char* referrer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    std::string from = referrer != nullptr ? referrer : "";
    std::string main = browser->m_mainFrame->GetURL().ToString();
    CefRefPtr<CefFrame> requester = browser->m_mainFrame.get();
    if (from.empty() || OriginOfUrl(from).empty() || OriginOfUrl(from) != OriginOfUrl(main)) {
        requester = new CRequestingFrame(browser, from);
    }
    CefRefPtr<CefLifeSpanHandler> life = client->GetLifeSpanHandler();
    if (life != nullptr &&
        life->OnBeforePopup(browser, requester, request->GetURL(), CefString(), disposition,
                            webkit_navigation_action_is_user_gesture(action) != FALSE, features, info, client,
                            settings, &noJavascriptAccess)) {
        return nullptr;
    }
    // The new page opens in a browser of its own, without a link back to
    // its opener.
    std::string url = request->GetURL().ToString();
    if (!url.empty())
        Create(info, client, url, settings);
    return nullptr;
}

gboolean CBrowserImpl::_OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || browser->m_closed)
        return FALSE;
    CefRefPtr<CefRequestHandler> handler = RequestHandler(browser->m_client);
    if (handler == nullptr)
        return FALSE;
    CefRefPtr<CBrowserImpl> keep(browser);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    CefRefPtr<CRequest> request = new CRequest(webkit_navigation_action_get_request(action));
    bool redirect = webkit_navigation_action_is_redirect(action) != FALSE;
    if (handler->OnBeforeBrowse(browser, browser->m_mainFrame.get(), request.get(),
                                webkit_navigation_action_is_user_gesture(action) != FALSE, redirect)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

void CBrowserImpl::_OnResourceLoadStarted(WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request,
                                          gpointer self) {
    CBrowserImpl* browser = static_cast<CBrowserImpl*>(self);
    if (browser->m_closed)
        return;
    CefRefPtr<CefRequestHandler> handler = RequestHandler(browser->m_client);
    if (handler == nullptr)
        return;
    CefRefPtr<CBrowserImpl> keep(browser);
    cef_return_value_t answer =
        handler->OnBeforeResourceLoad(browser, browser->m_mainFrame.get(), new CRequest(request), nullptr);
    if (answer != RV_CONTINUE && !browser->m_resourceWarned) {
        // The engine has the request under way already; say once that the
        // answer is not honoured.
        browser->m_resourceWarned = true;
        Loglane::ErrorLog(
            "CefBrowser %d: OnBeforeResourceLoad answers other than RV_CONTINUE are not supported",
            browser->m_id);
    }
}

void OnCookiesSettled() {
    OnNavigationSettled();
}

void OnNavigationSettled(int passedOver) {
    // In the order the browsers were made; the first held load starts and
    // the others wait for it. Pages that never started come after those
    // that never asked, except the one passed over just now: with no other
    // page starting beside it, its own navigation may still come.
    CEngine& engine = Engine();
    std::vector<CefRefPtr<CBrowserImpl>> list = engine.browsers;
    for (const CefRefPtr<CBrowserImpl>& browser : list)
        browser->FlushHeldLoad();
    for (const CefRefPtr<CBrowserImpl>& browser : list) {
        if (engine.navigatingBrowser != 0 || engine.pendingCookies > 0)
            break;
        if (browser->GetIdentifier() != passedOver)
            browser->RetryLateLoad();
    }
}

}  // namespace KesCef

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(const CefWindowInfo& windowInfo,
                                                        CefRefPtr<CefClient> client, const CefString& url,
                                                        const CefBrowserSettings& settings,
                                                        CefRefPtr<CefRequestContext>) {
    if (!KesCef::Engine().started) {
        Loglane::ErrorLog("CefBrowserHost::CreateBrowserSync: the browser layer is not started");
        return nullptr;
    }
    return KesCef::CBrowserImpl::Create(windowInfo, client, url, settings).get();
}
