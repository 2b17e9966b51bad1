#include "CDownLoader.h"

#include <cwchar>
#include <wctype.h>

#include "HttpRequest.h"
#include "KesClock.h"
#include "Loglane.h"
#include "StringHelper.h"

namespace NSNET {

std::mutex CDownLoader::s_instanceLock;
CDownLoader* CDownLoader::s_instance = nullptr;

namespace {

bool _SameUrl(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (towlower(static_cast<wint_t>(a[i])) != towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

CDownLoader* CDownLoader::CreateInstance() {
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (s_instance == nullptr) {
        s_instance = new CDownLoader();
        s_instance->Start();
    }
    return s_instance;
}

CDownLoader* CDownLoader::GetInstance() {
    std::lock_guard<std::mutex> guard(s_instanceLock);
    return s_instance;
}

void CDownLoader::DestroyInstance() {
    CDownLoader* instance = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_instanceLock);
        instance = s_instance;
        s_instance = nullptr;
    }
    delete instance;
}

CDownLoader::CDownLoader() = default;

void CDownLoader::Start() {
    m_workers.reset(new DownloadWorker[m_workerCount]);
    m_wake.assign(m_workerCount, false);
    m_workerIndex.resize(m_workerCount);
    for (int i = 0; i < m_workerCount; ++i) {
        m_workerIndex[i] = i;
        m_threads.emplace_back([this, i] { _WorkerLoop(m_workerIndex[i]); });
    }
    Loglane::InfoLog("CDownLoader::Start() workers:%d", m_workerCount);
}

CDownLoader::~CDownLoader() {
    {
        // Under the lock, so that no worker clears its flag after this.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        for (int i = 0; i < m_workerCount; ++i) {
            m_workers[i].cancel = true;
        }
    }
    _WakeAll();
    KesClock::SleepMs(1);
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    m_threads.clear();
    // No worker runs any more: the list is ours alone.
    int discarded = 0;
    for (std::unique_ptr<DownloadTask>& task : m_tasks) {
        if (task->notify != nullptr && task->state != TASK_DONE && task->state != TASK_FAILED &&
            task->state != TASK_FINISHED) {
            task->notify->OnDownloadDiscard(task->url.c_str(), task->filePath.c_str(), task->user1,
                                            task->user2);
            ++discarded;
        }
    }
    m_tasks.clear();
    Loglane::InfoLog("CDownLoader::~CDownLoader() discarded:%d", discarded);
}

int CDownLoader::DownloadEx(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                            IDownloadNotify* notify, intptr_t user1, intptr_t user2, uint16_t kind,
                            int8_t maxRetries) {
    return _Submit(url, filePath, headerLine, notify, user1, user2, kind, maxRetries);
}

int CDownLoader::Download(const wchar_t* url, const wchar_t* filePath, IDownloadNotify* notify,
                          intptr_t user1, intptr_t user2, uint16_t kind, int8_t maxRetries) {
    return _Submit(url, filePath, nullptr, notify, user1, user2, kind, maxRetries);
}

int CDownLoader::_Submit(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                         IDownloadNotify* notify, intptr_t user1, intptr_t user2, uint16_t kind,
                         int8_t maxRetries) {
    if (url == nullptr || url[0] == L'\0') {
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::wstring newUrl(url);
        for (const std::unique_ptr<DownloadTask>& task : m_tasks) {
            if (_SameUrl(task->url, newUrl)) {
                return 0;  // already listed, in whatever state: reported once
            }
        }
        std::unique_ptr<DownloadTask> task(new DownloadTask());
        task->maxRetries = maxRetries;
        task->kind = kind;
        task->user1 = user1;
        task->user2 = user2;
        task->notify = notify;
        task->url = newUrl;
        task->filePath = filePath != nullptr ? filePath : L"";
        task->headerLine = headerLine != nullptr ? headerLine : "";
        m_tasks.push_back(std::move(task));
    }
    _WakeAll();
    KesClock::SleepMs(1);
    return 0;
}

void CDownLoader::_WakeAll() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < m_workerCount; ++i) {
            m_wake[i] = true;
        }
    }
    m_wakeCond.notify_all();
}

int CDownLoader::CancelAll() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (std::unique_ptr<DownloadTask>& task : m_tasks) {
            if (task->state == TASK_WAITING) {
                task->state = TASK_FINISHED;
            }
        }
    }
    KesClock::SleepMs(1);
    return 0;
}

int CDownLoader::Cancel(const wchar_t* url) {
    if (url == nullptr || url[0] == L'\0') {
        return 0;
    }
    std::wstring target(url);
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < m_workerCount; ++i) {
        if (_SameUrl(m_workers[i].currentUrl, target)) {
            m_workers[i].cancel = true;
            break;
        }
    }
    return 0;
}

bool CDownLoader::_Serves(int index, uint16_t kind) const {
    return (kind == kKindHigh) == (index < 2);
}

DownloadTask* CDownLoader::_PickTask(int index) {
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        DownloadTask* task = it->get();
        if (task->state == TASK_FINISHED) {
            it = m_tasks.erase(it);
            continue;
        }
        if (task->state == TASK_WAITING && _Serves(index, task->kind)) {
            task->state = TASK_TAKEN;
            return task;
        }
        ++it;
    }
    return nullptr;
}

void CDownLoader::_SetState(DownloadTask* task, int state) {
    std::lock_guard<std::mutex> guard(m_lock);
    task->state = state;
}

void CDownLoader::_WorkerLoop(int index) {
    while (!m_stop) {
        DownloadTask* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            task = _PickTask(index);
            if (task == nullptr) {
                m_wakeCond.wait_for(lock, KesClock::ToReal(kIdleWaitMs),
                                    [this, index] { return m_wake[index] || m_stop; });
                m_wake[index] = false;
                continue;
            }
        }
        if (m_stop) {
            break;  // the taken task is reported as discarded at shut-down
        }
        if (task->notify != nullptr && !m_stop) {
            task->notify->OnDownloadNotify(TRANSFER_STARTED, task->url.c_str(), task->filePath.c_str(),
                                           nullptr, 0, 0, task->user1, task->user2);
        }
        _SetState(task, TASK_RUNNING);
        bool cancelled = false;
        int result = _Transfer(index, task, cancelled);
        if (result != TRANSFER_FAILED) {
            if (task->notify != nullptr && !m_stop) {
                task->notify->OnDownloadNotify(result, task->url.c_str(), task->filePath.c_str(), nullptr, 0,
                                               0, task->user1, task->user2);
            }
            _SetState(task, TASK_FINISHED);
            continue;
        }
        if (m_stop) {
            continue;  // stays running; shut-down reports it as discarded
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // A download stopped by Cancel is over: it is not tried again.
            if (!cancelled && task->maxRetries < 0) {
                task->state = TASK_WAITING;
                continue;
            }
            if (!cancelled && task->retryCount < task->maxRetries) {
                ++task->retryCount;
                task->state = TASK_WAITING;
                continue;
            }
            task->state = TASK_FAILED;
        }
        // Without the query: signed URLs carry their credentials there.
        std::string logged = UnicodeToUtf8(task->url.substr(0, task->url.find(L'?')));
        Loglane::ErrorLog("CDownLoader::_WorkerLoop() failed url:%s", logged.c_str());
        if (task->notify != nullptr && !m_stop) {
            task->notify->OnDownloadNotify(TRANSFER_FAILED, task->url.c_str(), task->filePath.c_str(),
                                           nullptr, 0, 0, task->user1, task->user2);
        }
        _SetState(task, TASK_FINISHED);
    }
}

int CDownLoader::_Transfer(int index, DownloadTask* task, bool& cancelled) {
    DownloadWorker& worker = m_workers[index];
    if (task->url.empty()) {
        return TRANSFER_FAILED;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_stop) {
            worker.cancel = false;
        }
        worker.currentUrl = task->url;
    }
    std::string url = UnicodeToUtf8(task->url);
    long responseCode = 0;
    int code =
        CurlDownloadFileCancellable(url, task->filePath, task->headerLine, &responseCode, &worker.cancel);
    int result = TRANSFER_FAILED;
    if (code == 0) {
        result = (!task->headerLine.empty() && responseCode == 304) ? TRANSFER_NOT_MODIFIED : TRANSFER_DONE;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        worker.currentUrl.clear();
        cancelled = code != 0 && worker.cancel;
    }
    return result;
}

}  // namespace NSNET
