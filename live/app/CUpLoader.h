// The process-wide upload pool: three worker threads that send queued HTTP
// requests (CurlPost / CurlGet of HttpRequest.h) and report each response to
// its notify interface, on the worker thread.
//
// Worker 0 serves kind 8 only, so those requests (every REST request) run
// one at a time in order of submission; workers 1 and 2 serve every other
// kind. An attempt succeeds when the transfer completed with a non-empty
// body, whatever the HTTP status. Shut-down waits for running requests,
// joins the workers and reports every unfinished task through
// OnUploadDiscard.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IUploader.h"
#include "UploadTask.h"

namespace NSNET {

class CUpLoader : public IUploader {
public:
    static CUpLoader* CreateInstance();
    static CUpLoader* GetInstance();
    static void DestroyInstance();

    int Upload(const char* url, IUploadNotify* notify, uint16_t port, const char* path,
               const char* headerText, const char* body, int bodyLength, intptr_t user1, intptr_t user2,
               uint16_t kind, int8_t maxRetries, intptr_t extra, uint8_t allowDuplicates,
               uint8_t isPost) override;
    int CancelAll() override;

    // True from the moment shut-down begins.
    bool IsStopping() const { return m_stop; }

    static const int kWorkerCount = 3;
    static const uint16_t kKindHigh = 8;
    static const uint64_t kIdleWaitMs = 2000;

private:
    CUpLoader();
    ~CUpLoader() override;
    CUpLoader(const CUpLoader&) = delete;
    CUpLoader& operator=(const CUpLoader&) = delete;

    void Start();
    void _WakeAll();
    void _WorkerLoop(int index);
    UploadTask* _PickTask(int index);
    bool _Serves(int index, uint16_t kind) const;
    bool _Request(UploadTask* task);
    void _SetState(UploadTask* task, int state, bool releaseBody = false);

    std::atomic<bool> m_stop{false};
    int m_workerCount = kWorkerCount;
    std::vector<int> m_workerIndex;
    std::vector<std::thread> m_threads;
    std::vector<bool> m_wake;  // one auto-reset wake signal per worker, under m_lock
    std::condition_variable m_wakeCond;
    std::mutex m_lock;
    std::vector<std::unique_ptr<UploadTask>> m_tasks;  // in order of submission

    static std::mutex s_instanceLock;
    static CUpLoader* s_instance;
};

}  // namespace NSNET
