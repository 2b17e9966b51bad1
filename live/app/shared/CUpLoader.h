// The process-wide upload pool: three worker threads that send queued HTTP
// requests (CurlPost / CurlGet of HttpRequest.h) and report each response to
// its notify interface, on the worker thread.
//
// Worker 0 serves kind 8 only, so those requests (every REST request) run
// one at a time in order of submission; workers 1 and 2 serve every other
// kind. An attempt succeeds when the transfer completed with a non-empty
// body, whatever the HTTP status. Shut-down waits for running requests (a
// little while: a peer that keeps one going is then cut off), joins the
// workers and reports every unfinished task through OnUploadDiscard.
#pragma once

#include <atomic>
#include <cstdint>

#include "CTransferPool.h"
#include "IUploader.h"
#include "UploadTask.h"

namespace NSNET {

class CUpLoader : public IUploader, public CTransferPool<CUpLoader, UploadTask> {
public:
    int Upload(const char* url, IUploadNotify* notify, uint16_t port, const char* path,
               const char* headerText, const char* body, int bodyLength, intptr_t user1, intptr_t user2,
               uint16_t kind, int8_t maxRetries, intptr_t extra, uint8_t allowDuplicates,
               uint8_t isPost) override;
    int CancelAll() override;

private:
    friend class CTransferPool<CUpLoader, UploadTask>;

    CUpLoader();
    ~CUpLoader() override;

    bool Serves(int index, uint16_t kind) const override;
    void Run(int index, UploadTask* task) override;
    void Discard(UploadTask* task) override;
    void Release(UploadTask* task) override;
    void OnStopping() override;
    bool Request(UploadTask* task);
    void Notify(UploadTask* task, int status);

    // When a request still running at shut-down is given up (clock time).
    std::atomic<uint64_t> m_abortAtMs{UINT64_MAX};
};

}  // namespace NSNET
