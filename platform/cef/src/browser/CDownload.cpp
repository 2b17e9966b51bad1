#include "CDownload.h"

#include <filesystem>

#include "../engine/CEngine.h"
#include "CBrowserImpl.h"
#include "Loglane.h"

namespace KesCef {

namespace {
// Progress notices at most this often; the end is always reported.
constexpr gint64 kNoticeIntervalUs = 100 * 1000;
uint32_t g_nextId = 1;

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    CBrowserImpl* owner = nullptr;
    for (const CefRefPtr<CBrowserImpl>& browser : Engine().browsers) {
        if (browser->View() == view && view != nullptr && !browser->IsClosed())
            owner = browser.get();
    }
    CefRefPtr<CefDownloadHandler> handler;
    if (owner != nullptr && owner->GetClient() != nullptr)
        handler = owner->GetClient()->GetDownloadHandler();
    if (handler == nullptr) {
        // Without a download handler nothing is downloaded, as in CEF.
        webkit_download_cancel(download);
        return;
    }
    CefRefPtr<CDownload> record = new CDownload(download, owner);
    owner->AddDownload(record.get());
}

// Where a name without a folder lands: the user's download folder.
std::string DownloadFolder() {
    const gchar* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (dir != nullptr)
        return dir;
    const gchar* home = g_get_home_dir();
    return std::string(home != nullptr ? home : ".") + "/Downloads";
}
}  // namespace

void HookDownloads() {
    CEngine& engine = Engine();
    static WebKitWebContext* hooked = nullptr;
    if (engine.context != nullptr && hooked != engine.context) {
        hooked = engine.context;
        g_signal_connect(engine.context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
    }
}

class CDownload::CBeforeCallback : public CefBeforeDownloadCallback {
public:
    void Continue(const CefString& download_path, bool) override {
        chosen = true;
        path = download_path.ToString();
    }
    bool chosen = false;
    std::string path;
    IMPLEMENT_REFCOUNTING(CBeforeCallback);
};

CDownload::CDownload(WebKitDownload* download, CBrowserImpl* browser)
    : m_download(WEBKIT_DOWNLOAD(g_object_ref(download))), m_browser(browser), m_id(g_nextId++) {
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
        const gchar* uri = webkit_uri_request_get_uri(request);
        m_url = uri != nullptr ? uri : "";
    }
    // The engine's signals hold a reference until the download has ended.
    AddRef();
    g_signal_connect(download, "decide-destination", G_CALLBACK(_OnDecideDestination), this);
    g_signal_connect(download, "received-data", G_CALLBACK(_OnReceivedData), this);
    g_signal_connect(download, "failed", G_CALLBACK(_OnFailed), this);
    g_signal_connect(download, "finished", G_CALLBACK(_OnFinished), this);
}

CDownload::~CDownload() {
    if (m_download != nullptr)
        g_object_unref(m_download);
}

int64_t CDownload::GetTotalBytes() {
    if (m_download == nullptr)
        return 0;
    WebKitURIResponse* response = webkit_download_get_response(m_download);
    return response != nullptr ? static_cast<int64_t>(webkit_uri_response_get_content_length(response)) : 0;
}

int64_t CDownload::GetReceivedBytes() {
    return m_download != nullptr ? static_cast<int64_t>(webkit_download_get_received_data_length(m_download))
                                 : 0;
}

int CDownload::GetPercentComplete() {
    int64_t total = GetTotalBytes();
    if (m_complete)
        return 100;
    return total > 0 ? static_cast<int>(GetReceivedBytes() * 100 / total) : -1;
}

int64_t CDownload::GetCurrentSpeed() {
    if (m_download == nullptr)
        return 0;
    double seconds = webkit_download_get_elapsed_time(m_download);
    return seconds > 0 ? static_cast<int64_t>(static_cast<double>(GetReceivedBytes()) / seconds) : 0;
}

void CDownload::Cancel() {
    if (m_download == nullptr || !IsInProgress())
        return;
    m_canceled = true;
    webkit_download_cancel(m_download);
    Nudge();
}

void CDownload::Detach() {
    m_browser = nullptr;
    if (m_download != nullptr && IsInProgress()) {
        m_canceled = true;
        webkit_download_cancel(m_download);
    }
}

gboolean CDownload::_OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self) {
    CDownload* record = static_cast<CDownload*>(self);
    CefRefPtr<CDownload> keep(record);
    record->m_suggested = suggested != nullptr ? suggested : "";
    CefRefPtr<CefDownloadHandler> handler;
    if (record->m_browser != nullptr && record->m_browser->GetClient() != nullptr) {
        handler = record->m_browser->GetClient()->GetDownloadHandler();
    }
    CefRefPtr<CBeforeCallback> callback = new CBeforeCallback();
    if (handler != nullptr) {
        handler->OnBeforeDownload(record->m_browser, record, record->m_suggested, callback.get());
    }
    if (!callback->chosen || callback->path.empty() || record->m_browser == nullptr) {
        record->m_canceled = true;
        webkit_download_cancel(download);
        return TRUE;
    }
    std::filesystem::path path(callback->path);
    if (path.is_relative())
        path = std::filesystem::path(DownloadFolder()) / path;
    record->m_path = path.lexically_normal().string();
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, record->m_path.c_str());
    return TRUE;
}

void CDownload::_OnReceivedData(WebKitDownload*, guint64, gpointer self) {
    static_cast<CDownload*>(self)->_Notify(false);
}

void CDownload::_OnFailed(WebKitDownload*, GError* error, gpointer self) {
    CDownload* record = static_cast<CDownload*>(self);
    record->m_failed = true;
    if (error != nullptr && error->domain == WEBKIT_DOWNLOAD_ERROR &&
        error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) {
        record->m_canceled = true;
    } else {
        Loglane::ErrorLog("CefDownload %u: %s", record->m_id,
                          error != nullptr && error->message != nullptr ? error->message : "failed");
    }
}

void CDownload::_OnFinished(WebKitDownload*, gpointer self) {
    CDownload* record = static_cast<CDownload*>(self);
    if (!record->m_failed)
        record->m_complete = true;
    record->_Notify(true);
    record->_Disconnect();
    if (record->m_browser != nullptr)
        record->m_browser->RemoveDownload(record);
    record->m_browser = nullptr;
    record->Release();
}

void CDownload::_Disconnect() {
    if (m_download != nullptr)
        g_signal_handlers_disconnect_by_data(m_download, this);
}

void CDownload::_Notify(bool force) {
    if (m_browser == nullptr || m_path.empty())
        return;
    gint64 now = g_get_monotonic_time();
    if (!force && now - m_lastNoticeUs < kNoticeIntervalUs)
        return;
    m_lastNoticeUs = now;
    CefRefPtr<CefClient> client = m_browser->GetClient();
    CefRefPtr<CefDownloadHandler> handler = client != nullptr ? client->GetDownloadHandler() : nullptr;
    if (handler == nullptr)
        return;
    CefRefPtr<CDownload> keep(this);
    handler->OnDownloadUpdated(m_browser, this, this);
}

}  // namespace KesCef
