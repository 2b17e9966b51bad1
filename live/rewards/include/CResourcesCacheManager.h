// The picture cache of the rewards: gift, ornament and medal pictures kept
// as files under the images folder, one folder per kind and item id, named
// by the MD5 of their URL. Callers ask whether a picture is there or ask for
// its download and are called back when it is ready; several callers of one
// URL share one pending download.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "IDownloadNotify.h"
#include "IDownloader.h"
#include "IFileDownloadCallBack.h"
#include "ResourceDownloadCallBack.h"

class CResourcesCacheManager : public NSNET::IDownloadNotify {
public:
    enum Kind { KIND_MEDAL = 0, KIND_GIFT = 1, KIND_ORNAMENT = 2 };
    // Pictures a task waits for; the rest (lists, shop tiles, repeats).
    enum { PRIORITY_HIGH = 8, PRIORITY_NORMAL = 7 };
    // Downloads asked again for one pending picture before it counts as
    // failed.
    enum { kMaxRepeats = 3 };

    static CResourcesCacheManager& GetInstance();
    ~CResourcesCacheManager() override;

    bool Init() { return true; }
    bool UnInit() { return true; }

    // The program's resources folder, then "Images", then the file name.
    std::wstring GetResourceImagePath(const std::wstring& strFileName) const;

    // True with the path when the picture's file is there.
    bool IsMedalCached(int id, const std::string& url, std::wstring& path) {
        return IsCached(KIND_MEDAL, id, url, path);
    }
    bool IsGiftCached(int id, const std::string& url, std::wstring& path) {
        return IsCached(KIND_GIFT, id, url, path);
    }
    bool IsOrnamentCached(int id, const std::string& url, std::wstring& path) {
        return IsCached(KIND_ORNAMENT, id, url, path);
    }
    // Starts or joins the download; the callback may be empty. False only
    // for an empty URL, without a download service or without an images
    // folder.
    bool DownloadMedal(int id, const std::string& url, int priority,
                       std::weak_ptr<IFileDownloadCallBack> callback) {
        return Download(KIND_MEDAL, id, url, priority, std::move(callback));
    }
    bool DownloadGift(int id, const std::string& url, int priority,
                      std::weak_ptr<IFileDownloadCallBack> callback) {
        return Download(KIND_GIFT, id, url, priority, std::move(callback));
    }
    bool DownloadOrnament(int id, const std::string& url, int priority,
                          std::weak_ptr<IFileDownloadCallBack> callback) {
        return Download(KIND_ORNAMENT, id, url, priority, std::move(callback));
    }
    // The conditional download: with checkModified and the file there, the
    // server is asked with If-Modified-Since and a 304 keeps the file.
    bool DownloadMedalIfModified(int id, const std::string& url, int priority, bool checkModified,
                                 std::weak_ptr<IFileDownloadCallBack> callback);

    bool IsCached(int kind, int id, const std::string& url, std::wstring& path);
    bool Download(int kind, int id, const std::string& url, int priority,
                  std::weak_ptr<IFileDownloadCallBack> callback);
    // Where the picture of (kind, id, url) stays; its folder is made. ""
    // when the client has no images folder: then nothing is cached.
    std::wstring BuildFinalPath(int kind, int id, const std::string& url);
    // The extension the file of the URL gets: the URL's own when it is "."
    // and 1 to 5 ASCII letters or digits, else ".png".
    static std::string GetUrlExtension(const std::string& url);

    // The download service; the composition root's unless one is set.
    void SetDownloader(NSNET::IDownloader* downloader);
    size_t GetPendingCount() const;

    int OnDownloadNotify(int status, const wchar_t* url, const wchar_t* filePath, const char* data,
                         int64_t dataLength, int percent, intptr_t user1, intptr_t user2) override;
    int OnDownloadDiscard(const wchar_t* url, const wchar_t* filePath, intptr_t user1,
                          intptr_t user2) override;
    // Pictures and animations only: bounded far below the pool's own bound.
    int64_t MaxDownloadBytes() const override;

private:
    CResourcesCacheManager() = default;
    NSNET::IDownloader* _Downloader() const;
    bool _Download(int kind, int id, const std::string& url, int priority, bool checkModified,
                   std::weak_ptr<IFileDownloadCallBack> callback);
    // Removes the record and tells its callbacks, outside the lock.
    void _Complete(const std::wstring& url, bool notModified, bool failed);

    mutable std::recursive_mutex m_lock;
    std::map<std::wstring, std::shared_ptr<ResourceDownloadCallBack>> m_pending;
    NSNET::IDownloader* m_downloader = nullptr;
};
