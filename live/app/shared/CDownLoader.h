// The process-wide download pool: three worker threads that download queued
// URLs into files (the file downloads of HttpRequest.h) and report each
// download's course to its notify interface, on the worker thread.
//
// Workers 0 and 1 serve kind 8, worker 2 every other kind. A failed attempt
// is retried at once while retries are left. Shut-down stops and joins the
// workers (a running transfer is stopped) and reports every unfinished task
// through OnDownloadDiscard.
#pragma once

#include <memory>

#include "CTransferPool.h"
#include "DownloadTask.h"
#include "DownloadWorker.h"
#include "IDownloader.h"

namespace NSNET {

class CDownLoader : public IDownloader, public CTransferPool<CDownLoader, DownloadTask> {
public:
    int DownloadEx(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                   IDownloadNotify* notify, intptr_t user1, intptr_t user2, uint16_t kind,
                   int8_t maxRetries) override;
    int Download(const wchar_t* url, const wchar_t* filePath, IDownloadNotify* notify, intptr_t user1,
                 intptr_t user2, uint16_t kind, int8_t maxRetries) override;
    int CancelAll() override;
    int Cancel(const wchar_t* url) override;

private:
    friend class CTransferPool<CDownLoader, DownloadTask>;

    CDownLoader();
    ~CDownLoader() override;

    int Submit(const wchar_t* url, const wchar_t* filePath, const char* headerLine, IDownloadNotify* notify,
               intptr_t user1, intptr_t user2, uint16_t kind, int8_t maxRetries);
    bool Serves(int index, uint16_t kind) const override;
    void Run(int index, DownloadTask* task) override;
    void Discard(DownloadTask* task) override;
    void OnStopping() override;
    int Transfer(int index, DownloadTask* task, bool& cancelled);
    void Notify(DownloadTask* task, int status);

    std::unique_ptr<DownloadWorker[]> m_workers;  // one per worker thread, under m_lock
};

}  // namespace NSNET
