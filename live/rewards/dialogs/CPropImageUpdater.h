// The picture callback of one shop tile. The cache calls it on a download
// worker; it tells the tile adapter, which clears its pointer here (under
// this object's lock) before it goes away.
#pragma once

#include <mutex>
#include <string>

#include "IFileDownloadCallBack.h"

class CPropsTileAdapter;

class CPropImageUpdater : public IFileDownloadCallBack {
public:
    // Only the end of the still picture's request counts; the animation is
    // fetched along for later.
    CPropImageUpdater(CPropsTileAdapter* adapter, int position, std::string pictureUrl)
        : m_pAdapter(adapter), m_nPosition(position), m_strPictureUrl(std::move(pictureUrl)) {}

    void OnFileDownloadCompleted(bool success, const std::string& url, const std::wstring& path) override;
    // The adapter is going away: later completions reach nobody.
    void Detach();

private:
    std::mutex m_lock;
    CPropsTileAdapter* m_pAdapter;
    int m_nPosition;
    std::string m_strPictureUrl;
};
