// Downloads that pages start: where they go, their progress, and stopping
// them.
#pragma once

#include "cef_browser.h"

class CefDownloadItem : public virtual CefBaseRefCounted {
public:
    virtual bool IsValid() = 0;
    virtual bool IsInProgress() = 0;
    virtual bool IsComplete() = 0;
    virtual bool IsCanceled() = 0;
    // Bytes per second.
    virtual int64_t GetCurrentSpeed() = 0;
    // -1 while the total size is unknown.
    virtual int GetPercentComplete() = 0;
    // 0 while unknown (no Content-Length).
    virtual int64_t GetTotalBytes() = 0;
    virtual int64_t GetReceivedBytes() = 0;
    virtual CefString GetFullPath() = 0;
    virtual uint32_t GetId() = 0;
    virtual CefString GetURL() = 0;
    virtual CefString GetSuggestedFileName() = 0;
};

class CefBeforeDownloadCallback : public virtual CefBaseRefCounted {
public:
    // Within OnBeforeDownload: the file to write (an absolute path, or a name
    // that lands in the user's download folder; an existing file is
    // replaced). No save dialog is offered here. Without this call the
    // download is cancelled.
    virtual void Continue(const CefString& download_path, bool show_dialog) = 0;
};

class CefDownloadItemCallback : public virtual CefBaseRefCounted {
public:
    // Stops the download; the item reports itself cancelled at once.
    virtual void Cancel() = 0;
    virtual void Pause() {}
    virtual void Resume() {}
};

class CefDownloadHandler : public virtual CefBaseRefCounted {
public:
    virtual void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                                  const CefString& suggested_name,
                                  CefRefPtr<CefBeforeDownloadCallback> callback) = 0;
    // Progress (at most every 100 ms), completion and cancellation.
    virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> /*browser*/,
                                   CefRefPtr<CefDownloadItem> /*download_item*/,
                                   CefRefPtr<CefDownloadItemCallback> /*callback*/) {}
};
