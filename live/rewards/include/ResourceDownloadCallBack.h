// One pending picture download of the cache: where it goes and who waits.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "IFileDownloadCallBack.h"

class ResourceDownloadCallBack {
public:
    ResourceDownloadCallBack(const std::string& url, const std::wstring& wideUrl,
                             const std::wstring& finalPath, const std::wstring& tempPath)
        : m_url(url), m_wideUrl(wideUrl), m_finalPath(finalPath), m_tempPath(tempPath) {}
    virtual ~ResourceDownloadCallBack() = default;

    std::string m_url;
    std::wstring m_wideUrl;
    std::wstring m_finalPath;
    // The download writes here first, then the file moves onto the final path.
    std::wstring m_tempPath;
    std::list<std::weak_ptr<IFileDownloadCallBack>> m_callbacks;
    // Downloads asked again after a missing or unmovable file.
    int m_repeats = 0;
    // The last repeat writes straight into the final file.
    bool m_intoFinal = false;
};
