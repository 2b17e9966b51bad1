#include "CUpLoader.h"

#include <cstring>
#include <strings.h>

#include "HttpRequest.h"
#include "Loglane.h"

namespace NSNET {

namespace {

// How long running requests are waited for at shut-down before they are cut.
const uint64_t kStopGraceMs = 5000;

}  // namespace

CUpLoader::CUpLoader() : CTransferPool("CUpLoader") {}

CUpLoader::~CUpLoader() {
    Shutdown();
}

void CUpLoader::Discard(UploadTask* task) {
    task->notify->OnUploadDiscard(task->url.c_str(), task->path.c_str(), task->user1, task->user2);
}

void CUpLoader::Release(UploadTask* task) {
    task->body.reset();
}

int CUpLoader::Upload(const char* url, IUploadNotify* notify, uint16_t port, const char* path,
                      const char* headerText, const char* body, int bodyLength, intptr_t user1,
                      intptr_t user2, uint16_t kind, int8_t maxRetries, intptr_t extra,
                      uint8_t allowDuplicates, uint8_t isPost) {
    if (url == nullptr || url[0] == '\0') {
        return 0;
    }
    const char* pathText = path != nullptr ? path : "";
    std::unique_ptr<UploadTask> task(new UploadTask());
    task->maxRetries = maxRetries;
    task->kind = kind;
    task->user1 = user1;
    task->user2 = user2;
    task->notify = notify;
    task->url = url;
    task->port = port;
    task->path = pathText;
    task->headerText = headerText != nullptr ? headerText : "";
    task->bodyLength = bodyLength;
    // The caller may release its buffer as soon as this returns.
    if (bodyLength >= 1 && body != nullptr) {
        task->body.reset(new char[static_cast<size_t>(bodyLength) + 1]());
        std::memcpy(task->body.get(), body, static_cast<size_t>(bodyLength));
    }
    task->extra = extra;
    task->isPost = isPost != 0;
    // Runs over the whole list under the pool's lock, which the worker needs
    // between its requests: texts equal without regard to case have equal
    // lengths, and the paths of one host differ sooner than their hosts.
    const size_t urlLength = std::strlen(url);
    const size_t pathLength = std::strlen(pathText);
    const bool queued = Queue(std::move(task), [&](const UploadTask& listed) {
        return !allowDuplicates && listed.path.size() == pathLength && listed.url.size() == urlLength &&
               strcasecmp(listed.path.c_str(), pathText) == 0 && strcasecmp(listed.url.c_str(), url) == 0;
    });
    return queued ? 0 : 1;
}

int CUpLoader::CancelAll() {
    return CancelWaiting();
}

bool CUpLoader::Serves(int index, uint16_t kind) const {
    return (kind == kKindHigh) == (index == 0);
}

void CUpLoader::Notify(UploadTask* task, int status) {
    task->notify->OnUploadNotify(status, task->url.c_str(), task->path.c_str(), nullptr, 0, 0, task->user1,
                                 task->user2, task->extra);
}

void CUpLoader::Run(int, UploadTask* task) {
    if (task->notify != nullptr && !IsStopping()) {
        Notify(task, TRANSFER_STARTED);
    }
    SetState(task, TASK_RUNNING);
    if (Request(task)) {
        SetState(task, TASK_DONE);
        if (task->notify != nullptr && !IsStopping()) {
            Notify(task, TRANSFER_DONE);
        }
        Finish(task);
        return;
    }
    if (!FailedForGood(task, true)) {
        return;
    }
    // Without the query, which may carry request values.
    Loglane::ErrorLog("CUpLoader::WorkerLoop() failed path:%s",
                      task->path.substr(0, task->path.find('?')).c_str());
    if (task->notify != nullptr) {
        Notify(task, TRANSFER_FAILED);
    }
    Finish(task);
}

void CUpLoader::OnStopping() {
    m_abortAtMs = KesClock::NowMs() + kStopGraceMs;
}

bool CUpLoader::Request(UploadTask* task) {
    std::string requestUrl = task->url + task->path;
    std::string response;
    bool ok = false;
    // A request about to end still delivers its answer at shut-down; one that
    // a peer keeps going (a trickle that beats the stall bound) must not hold
    // the client's close for ever.
    CurlAbortCheck abort = [this] { return KesClock::NowMs() >= m_abortAtMs; };
    if (task->isPost) {
        ok = CurlPost(requestUrl, task->body ? std::string(task->body.get()) : std::string(), response,
                      task->headerText, abort);
    } else {
        ok = CurlGet(requestUrl, response, task->headerText, abort);
    }
    // An empty answer is no answer for the REST client: retried like a failure.
    if (!ok || response.empty()) {
        return false;
    }
    if (task->notify != nullptr) {
        std::unique_ptr<char[]> data(new char[response.size() + 1]);
        std::memcpy(data.get(), response.data(), response.size());
        data[response.size()] = '\0';
        task->notify->OnUploadNotify(TRANSFER_DATA, task->url.c_str(), task->path.c_str(), data.get(),
                                     static_cast<int64_t>(response.size()), 0, task->user1, task->user2, 0);
    }
    return true;
}

}  // namespace NSNET
