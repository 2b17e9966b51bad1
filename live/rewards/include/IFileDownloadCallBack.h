// Told by the picture cache when a picture it was asked for is ready (or
// could not be had). Called once, on a download worker or at once on the
// caller's thread, never under the cache's lock.
#pragma once

#include <string>

class IFileDownloadCallBack {
public:
    virtual ~IFileDownloadCallBack() = default;
    // path: where the picture stays (also given when success is false).
    virtual void OnFileDownloadCompleted(bool success, const std::string& url, const std::wstring& path) = 0;
};
