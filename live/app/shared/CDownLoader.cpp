#include "CDownLoader.h"

#include <curl/curl.h>

#include "HttpRequest.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "StringHelper.h"

namespace NSNET {

CDownLoader::CDownLoader() : CTransferPool("CDownLoader"), m_workers(new DownloadWorker[kWorkerCount]) {}

CDownLoader::~CDownLoader() {
    Shutdown();
}

void CDownLoader::OnStopping() {
    // A running transfer stops at once.
    for (int i = 0; i < kWorkerCount; ++i) {
        m_workers[i].cancel = true;
    }
}

void CDownLoader::Discard(DownloadTask* task) {
    task->notify->OnDownloadDiscard(task->url.c_str(), task->filePath.c_str(), task->user1, task->user2);
}

int CDownLoader::DownloadEx(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                            IDownloadNotify* notify, intptr_t user1, intptr_t user2, uint16_t kind,
                            int8_t maxRetries) {
    return Submit(url, filePath, headerLine, notify, user1, user2, kind, maxRetries);
}

int CDownLoader::Download(const wchar_t* url, const wchar_t* filePath, IDownloadNotify* notify,
                          intptr_t user1, intptr_t user2, uint16_t kind, int8_t maxRetries) {
    return Submit(url, filePath, nullptr, notify, user1, user2, kind, maxRetries);
}

int CDownLoader::Submit(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                        IDownloadNotify* notify, intptr_t user1, intptr_t user2, uint16_t kind,
                        int8_t maxRetries) {
    if (url == nullptr || url[0] == L'\0') {
        return 0;
    }
    std::unique_ptr<DownloadTask> task(new DownloadTask());
    task->maxRetries = maxRetries;
    task->kind = kind;
    task->user1 = user1;
    task->user2 = user2;
    task->notify = notify;
    task->url = url;
    task->filePath = filePath != nullptr ? filePath : L"";
    task->headerLine = headerLine != nullptr ? headerLine : "";
    task->maxBytes = notify != nullptr ? notify->MaxDownloadBytes() : 0;
    std::wstring newUrl(url);
    Queue(std::move(task), [&newUrl](const DownloadTask& listed) {
        return KesWin32::EqualNoCaseAnyLetter(listed.url, newUrl);
    });
    return 0;
}

int CDownLoader::CancelAll() {
    return CancelWaiting();
}

int CDownLoader::Cancel(const wchar_t* url) {
    if (url == nullptr || url[0] == L'\0') {
        return 0;
    }
    std::wstring target(url);
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < kWorkerCount; ++i) {
        if (KesWin32::EqualNoCaseAnyLetter(m_workers[i].currentUrl, target)) {
            m_workers[i].cancel = true;
            break;
        }
    }
    return 0;
}

bool CDownLoader::Serves(int index, uint16_t kind) const {
    return (kind == kKindHigh) == (index < 2);
}

void CDownLoader::Notify(DownloadTask* task, int status) {
    if (task->notify != nullptr && !IsStopping()) {
        task->notify->OnDownloadNotify(status, task->url.c_str(), task->filePath.c_str(), nullptr, 0, 0,
                                       task->user1, task->user2);
    }
}

void CDownLoader::Run(int index, DownloadTask* task) {
    Notify(task, TRANSFER_STARTED);
    SetState(task, TASK_RUNNING);
    bool cancelled = false;
    int result = Transfer(index, task, cancelled);
    if (result != TRANSFER_FAILED) {
        SetState(task, TASK_DONE);
        Notify(task, result);
        Finish(task);
        return;
    }
    // A download stopped by Cancel is over: it is not tried again.
    if (!FailedForGood(task, !cancelled)) {
        return;
    }
    // Without the query: signed URLs carry their credentials there.
    std::string logged = UnicodeToUtf8(task->url.substr(0, task->url.find(L'?')));
    Loglane::ErrorLog("CDownLoader::WorkerLoop() failed url:%s", logged.c_str());
    Notify(task, TRANSFER_FAILED);
    Finish(task);
}

int CDownLoader::Transfer(int index, DownloadTask* task, bool& cancelled) {
    DownloadWorker& worker = m_workers[index];
    if (task->url.empty()) {
        return TRANSFER_FAILED;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!IsStopping()) {
            worker.cancel = false;
        }
        worker.currentUrl = task->url;
    }
    std::string url = UnicodeToUtf8(task->url);
    long responseCode = 0;
    int code =
        CurlDownloadFileCancellable(url, task->filePath, task->headerLine, &responseCode, &worker.cancel,
                                    task->maxBytes > 0 ? task->maxBytes : kHttpMaxDownloadBytes);
    int result = TRANSFER_FAILED;
    if (code == 0) {
        result = (!task->headerLine.empty() && responseCode == 304) ? TRANSFER_NOT_MODIFIED : TRANSFER_DONE;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        worker.currentUrl.clear();
        // A body past its bound would only be fetched again to the same end:
        // like a cancelled download, it is not tried again.
        cancelled = code != 0 && (worker.cancel || code == CURLE_FILESIZE_EXCEEDED);
    }
    return result;
}

}  // namespace NSNET
