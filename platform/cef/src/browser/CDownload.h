// One download of a browser's page: the engine's download with the item the
// client reads, the callback that stops it, and the place it is written to.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "cef_client.h"

namespace KesCef {

class CBrowserImpl;

// The engine's downloads reach the browser of their page.
void HookDownloads();

class CDownload : public CefDownloadItem, public CefDownloadItemCallback {
public:
    CDownload(WebKitDownload* download, CBrowserImpl* browser);
    ~CDownload() override;

    // CefDownloadItem
    bool IsValid() override { return m_download != nullptr; }
    bool IsInProgress() override { return !m_complete && !m_canceled && !m_failed; }
    bool IsComplete() override { return m_complete; }
    bool IsCanceled() override { return m_canceled; }
    int64_t GetCurrentSpeed() override;
    int GetPercentComplete() override;
    int64_t GetTotalBytes() override;
    int64_t GetReceivedBytes() override;
    CefString GetFullPath() override { return m_path; }
    uint32_t GetId() override { return m_id; }
    CefString GetURL() override { return m_url; }
    CefString GetSuggestedFileName() override { return m_suggested; }

    // CefDownloadItemCallback
    void Cancel() override;

    // The browser went away: the download stops and reports to nobody.
    void Detach();

private:
    class CBeforeCallback;
    static gboolean _OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self);
    static void _OnReceivedData(WebKitDownload* download, guint64 length, gpointer self);
    static void _OnFailed(WebKitDownload* download, GError* error, gpointer self);
    static void _OnFinished(WebKitDownload* download, gpointer self);
    void _Notify(bool force);
    void _Disconnect();

    WebKitDownload* m_download = nullptr;
    CBrowserImpl* m_browser = nullptr;
    uint32_t m_id = 0;
    std::string m_url;
    std::string m_suggested;
    std::string m_path;
    bool m_complete = false;
    bool m_canceled = false;
    bool m_failed = false;
    gint64 m_lastNoticeUs = 0;
    IMPLEMENT_REFCOUNTING(CDownload);
};

}  // namespace KesCef
