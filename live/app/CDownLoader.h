// The process-wide download pool: three worker threads that download queued
// URLs into files (the file downloads of HttpRequest.h) and report each
// download's course to its notify interface, on the worker thread.
//
// Workers 0 and 1 serve kind 8, worker 2 every other kind. A failed attempt
// is retried at once while retries are left. Shut-down stops and joins the
// workers (a running transfer is stopped) and reports every unfinished task
// through OnDownloadDiscard.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DownloadTask.h"
#include "DownloadWorker.h"
#include "IDownloader.h"

namespace NSNET {

class CDownLoader : public IDownloader {
public:
    // The singleton, created and started on the first call.
    static CDownLoader* CreateInstance();
    // The singleton, or null before CreateInstance.
    static CDownLoader* GetInstance();
    // Shuts the singleton down and forgets it.
    static void DestroyInstance();

    int DownloadEx(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                   IDownloadNotify* notify, intptr_t user1, intptr_t user2, uint16_t kind,
                   int8_t maxRetries) override;
    int Download(const wchar_t* url, const wchar_t* filePath, IDownloadNotify* notify, intptr_t user1,
                 intptr_t user2, uint16_t kind, int8_t maxRetries) override;
    int CancelAll() override;

    // True from the moment shut-down begins.
    bool IsStopping() const { return m_stop; }
    int Cancel(const wchar_t* url) override;

    static const int kWorkerCount = 3;
    static const uint16_t kKindHigh = 8;
    static const uint64_t kIdleWaitMs = 2000;

private:
    CDownLoader();
    ~CDownLoader() override;
    CDownLoader(const CDownLoader&) = delete;
    CDownLoader& operator=(const CDownLoader&) = delete;

    void Start();
    int _Submit(const wchar_t* url, const wchar_t* filePath, const char* headerLine, IDownloadNotify* notify,
                intptr_t user1, intptr_t user2, uint16_t kind, int8_t maxRetries);
    void _WakeAll();
    void _WorkerLoop(int index);
    DownloadTask* _PickTask(int index);
    bool _Serves(int index, uint16_t kind) const;
    int _Transfer(int index, DownloadTask* task, bool& cancelled);
    void _SetState(DownloadTask* task, int state);

    std::atomic<bool> m_stop{false};
    int m_workerCount = kWorkerCount;
    std::vector<int> m_workerIndex;
    std::vector<std::thread> m_threads;
    std::vector<bool> m_wake;  // one auto-reset wake signal per worker, under m_lock
    std::condition_variable m_wakeCond;
    std::unique_ptr<DownloadWorker[]> m_workers;
    std::mutex m_lock;
    std::vector<std::unique_ptr<DownloadTask>> m_tasks;  // in order of submission

    static std::mutex s_instanceLock;
    static CDownLoader* s_instance;
};

}  // namespace NSNET
