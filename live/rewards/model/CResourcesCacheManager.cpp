#include "CResourcesCacheManager.h"

#include <cctype>
#include <filesystem>
#include <vector>

#include "CAppPaths.h"
#include "FileHelper.h"
#include "HttpRequest.h"
#include "Loglane.h"
#include "LiveAccess.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "TransferStatus.h"

namespace {

const char* KindFolder(int kind) {
    switch (kind) {
        case CResourcesCacheManager::KIND_GIFT:
            return "gift";
        case CResourcesCacheManager::KIND_ORNAMENT:
            return "ornament";
        default:
            return "medal";
    }
}

}  // namespace

CResourcesCacheManager& CResourcesCacheManager::GetInstance() {
    static CResourcesCacheManager instance;
    return instance;
}

CResourcesCacheManager::~CResourcesCacheManager() {
    UnInit();
}

std::wstring CResourcesCacheManager::GetResourceImagePath(const std::wstring& strFileName) const {
    return (std::filesystem::path(CAppPaths::GetInstance().GetResourcesDir()) / L"Images" / strFileName)
        .wstring();
}

void CResourcesCacheManager::SetDownloader(NSNET::IDownloader* downloader) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_downloader = downloader;
}

NSNET::IDownloader* CResourcesCacheManager::_Downloader() const {
    if (m_downloader != nullptr) {
        return m_downloader;
    }
    return LiveDownloader();
}

size_t CResourcesCacheManager::GetPendingCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pending.size();
}

std::string CResourcesCacheManager::GetUrlExtension(const std::string& url) {
    std::string cut = url;
    size_t query = cut.find('?');
    if (query != std::string::npos && query != 0) {
        cut.resize(query);
    }
    size_t dot = cut.rfind('.');
    if (dot == std::string::npos) {
        return ".png";
    }
    std::string extension = cut.substr(dot);
    // Only a plain extension may reach the file name: anything else could
    // carry a separator or a parent step out of the item's folder.
    if (extension.size() < 2 || extension.size() > 6) {
        return ".png";
    }
    for (size_t i = 1; i < extension.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(extension[i]);
        if (c > 0x7f || !std::isalnum(c)) {
            return ".png";
        }
    }
    return extension;
}

std::wstring CResourcesCacheManager::BuildFinalPath(int kind, int id, const std::string& url) {
    std::wstring images = CAppPaths::GetInstance().GetImagesDir();
    if (images.empty()) {
        // Without the images folder the path would be relative to whatever
        // the current folder is, and a picture found there is nobody's.
        Loglane::ErrorLog("No images folder: no cached picture for %s", KindFolder(kind));
        return std::wstring();
    }
    std::filesystem::path folder = std::filesystem::path(images) / KindFolder(kind) / std::to_string(id);
    CreateDirectories(folder.wstring());
    size_t query = url.find('?');
    std::string name = GetStringMD5(url) + GetUrlExtension(url);
    // One line: the picture's address (its query may hold a token) and the
    // file it is kept in, whose name ends in the extension taken from it.
    Loglane::InfoLog("Image cache %s -> %s",
                     query != std::string::npos && query != 0 ? url.substr(0, query).c_str() : url.c_str(),
                     name.c_str());
    return (folder / name).wstring();
}

bool CResourcesCacheManager::IsCached(int kind, int id, const std::string& url, std::wstring& path) {
    if (url.empty()) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::wstring finalPath = BuildFinalPath(kind, id, url);
    if (finalPath.empty() || !FileExists(finalPath)) {
        return false;
    }
    path = finalPath;
    return true;
}

bool CResourcesCacheManager::Download(int kind, int id, const std::string& url, int priority,
                                      std::weak_ptr<IFileDownloadCallBack> callback) {
    return _Download(kind, id, url, priority, false, std::move(callback));
}

bool CResourcesCacheManager::DownloadMedalIfModified(int id, const std::string& url, int priority,
                                                     bool checkModified,
                                                     std::weak_ptr<IFileDownloadCallBack> callback) {
    return _Download(KIND_MEDAL, id, url, priority, checkModified, std::move(callback));
}

bool CResourcesCacheManager::_Download(int kind, int id, const std::string& url, int priority,
                                       bool checkModified, std::weak_ptr<IFileDownloadCallBack> callback) {
    if (url.empty()) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    NSNET::IDownloader* downloader = _Downloader();
    if (downloader == nullptr) {
        Loglane::ErrorLog("Image download without a download service -> %s", url.c_str());
        return false;
    }
    std::wstring wideUrl = Utf8ToUnicode(url);
    auto pending = m_pending.find(wideUrl);
    bool isNew = pending == m_pending.end();
    std::wstring finalPath;
    if (isNew) {
        finalPath = BuildFinalPath(kind, id, url);
        if (finalPath.empty()) {
            return false;
        }
    }
    std::shared_ptr<ResourceDownloadCallBack>& record = m_pending[wideUrl];
    std::string header;
    if (isNew) {
        record = std::make_shared<ResourceDownloadCallBack>(url, wideUrl, finalPath, finalPath + L".ktqpic");
        int64_t seconds = 0;
        if (checkModified && FileExists(finalPath) && GetFileModifyTime(finalPath, seconds)) {
            header = "If-Modified-Since: " + FormatHttpDate(seconds);
        } else {
            checkModified = false;
        }
    }
    if (!callback.expired()) {
        record->m_callbacks.push_back(callback);
    }
    if (!isNew) {
        // The picture's transfer is under way and calls back every caller
        // of the record. Another one, asked for once the first had fetched
        // its bytes but before its end was reported, opened the same
        // temporary file anew: the finished picture was cut to nothing and
        // reported as failed.
        return true;
    }
    if (checkModified) {
        downloader->DownloadEx(wideUrl.c_str(), record->m_tempPath.c_str(), header.c_str(), this, 0, 0,
                               static_cast<uint16_t>(priority), 3);
    } else {
        downloader->Download(wideUrl.c_str(), record->m_tempPath.c_str(), this, 0, 0,
                             static_cast<uint16_t>(priority), 3);
    }
    return true;
}

void CResourcesCacheManager::_Complete(const std::wstring& url, bool notModified, bool failed) {
    std::shared_ptr<ResourceDownloadCallBack> record;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto found = m_pending.find(url);
        if (found == m_pending.end()) {
            return;
        }
        record = found->second;
        m_pending.erase(found);
    }
    bool success = !failed && FileExists(record->m_finalPath);
    for (const std::weak_ptr<IFileDownloadCallBack>& weak : record->m_callbacks) {
        std::shared_ptr<IFileDownloadCallBack> callback = weak.lock();
        if (callback) {
            callback->OnFileDownloadCompleted(success, record->m_url, record->m_finalPath);
        }
    }
    std::string path = UnicodeToUtf8(record->m_finalPath);
    if (failed) {
        Loglane::ErrorLog("Image downloaded failed -> %s", path.c_str());
    } else if (notModified) {
        Loglane::InfoLog("Image not modified -> %s", path.c_str());
    } else {
        Loglane::InfoLog("Image downloaded success -> %s", path.c_str());
    }
}

int CResourcesCacheManager::OnDownloadNotify(int status, const wchar_t* url, const wchar_t* filePath,
                                             const char* /*data*/, int64_t /*dataLength*/, int /*percent*/,
                                             intptr_t /*user1*/, intptr_t /*user2*/) {
    if (url == nullptr) {
        return 0;
    }
    std::wstring key = url;
    if (filePath != nullptr) {
        // Records are known by their address, and one picture may be wanted
        // for several gifts or ornaments one after another: the end of an
        // earlier request's transfer, into that request's file, is not this
        // record's (its file is elsewhere) and is left alone.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto found = m_pending.find(key);
        if (found != m_pending.end() && found->second->m_tempPath != filePath &&
            found->second->m_finalPath != filePath) {
            return 0;
        }
    }
    if (status == TRANSFER_NOT_MODIFIED) {
        _Complete(key, true, false);
        return 0;
    }
    if (status == TRANSFER_FAILED) {
        // Nobody would ask again for a picture that failed: the waiting
        // tasks and tiles are told now and a later request tries anew.
        _Complete(key, false, true);
        return 0;
    }
    if (status != TRANSFER_DONE) {
        return 0;
    }
    std::shared_ptr<ResourceDownloadCallBack> record;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto found = m_pending.find(key);
        if (found == m_pending.end()) {
            return 0;
        }
        record = found->second;
    }
    std::error_code error;
    if (FileExists(record->m_tempPath) && std::filesystem::file_size(record->m_tempPath, error) == 0 &&
        !error) {
        // An empty answer is no picture: it must not become the cached file.
        std::filesystem::remove(record->m_tempPath, error);
        _Complete(key, false, true);
        return 0;
    }
    bool moved = FileExists(record->m_tempPath) && MoveFileReplace(record->m_tempPath, record->m_finalPath);
    if (moved ||
        (record->m_intoFinal && !FileExists(record->m_tempPath) && FileExists(record->m_finalPath))) {
        _Complete(key, false, false);
        return 0;
    }
    bool tempMissing = !FileExists(record->m_tempPath);
    std::string path = UnicodeToUtf8(record->m_finalPath);
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        NSNET::IDownloader* downloader = _Downloader();
        if (record->m_repeats < kMaxRepeats && downloader != nullptr) {
            ++record->m_repeats;
            if (tempMissing) {
                record->m_intoFinal = false;
                downloader->Download(key.c_str(), record->m_tempPath.c_str(), this, 0, 0, PRIORITY_NORMAL, 3);
                Loglane::ErrorLog("Image downloaded failed 1 -> %s", path.c_str());
            } else {
                Loglane::ErrorLog("Image downloaded failed 2 -> %s", path.c_str());
                record->m_intoFinal = true;
                downloader->Download(key.c_str(), record->m_finalPath.c_str(), this, 0, 0, PRIORITY_NORMAL,
                                     3);
            }
            return 0;
        }
    }
    _Complete(key, false, true);
    return 0;
}

int CResourcesCacheManager::OnDownloadDiscard(const wchar_t* /*url*/, const wchar_t* /*filePath*/,
                                              intptr_t /*user1*/, intptr_t /*user2*/) {
    return 0;
}

int64_t CResourcesCacheManager::MaxDownloadBytes() const {
    return kHttpMaxPictureBytes;
}
