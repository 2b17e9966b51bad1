/*
 * Queues HTTP requests in m_tasks and runs them on worker threads, a task normally moving from
 * waiting through taken and running to done or failed, then finished. Upload copies its arguments
 * into a task and wakes the workers; a worker picks one under m_lock, then sends it and calls the
 * notify interface with the lock released. Finished tasks stay listed until a later _PickTask
 * erases them. m_lock guards the list, the states and the wake flags, s_instanceLock only the
 * singleton pointer.
 */
#include "CUpLoader.h"

#include <cstring>
#include <strings.h>

#include "HttpRequest.h"
#include "KesClock.h"
#include "Loglane.h"

namespace NSNET {

std::mutex CUpLoader::s_instanceLock;
CUpLoader* CUpLoader::s_instance = nullptr;

CUpLoader* CUpLoader::CreateInstance() {
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (s_instance == nullptr) {
        s_instance = new CUpLoader();
        s_instance->Start();
    }
    return s_instance;
}

CUpLoader* CUpLoader::GetInstance() {
    std::lock_guard<std::mutex> guard(s_instanceLock);
    return s_instance;
}

// The pointer is taken out under the lock but deleted outside it: the destructor joins the
// workers, and a callback calling GetInstance meanwhile would otherwise block for good. Must not
// be called from a worker's callback, whose own thread would be joined.
void CUpLoader::DestroyInstance() {
    CUpLoader* instance = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_instanceLock);
        instance = s_instance;
        s_instance = nullptr;
    }
    delete instance;
}

CUpLoader::CUpLoader() = default;

void CUpLoader::Start() {
    m_wake.assign(m_workerCount, false);
    // Sized before the first thread starts, because the threads read their element while this loop
    // is still filling later ones.
    m_workerIndex.resize(m_workerCount);
    for (int i = 0; i < m_workerCount; ++i) {
        m_workerIndex[i] = i;
        m_threads.emplace_back([this, i] { _WorkerLoop(m_workerIndex[i]); });
    }
    Loglane::InfoLog("CUpLoader::Start() workers:%d", m_workerCount);
}

CUpLoader::~CUpLoader() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under m_lock so that a worker cannot test its wait condition, miss the change and
        // then sleep through the wake-up.
        m_stop = true;
    }
    _WakeAll();
    KesClock::SleepMs(1);
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    m_threads.clear();
    int discarded = 0;
    // The workers are gone, so the list needs no lock. Tasks still waiting, taken or running are
    // the ones reported, on the destroying thread.
    for (std::unique_ptr<UploadTask>& task : m_tasks) {
        if (task->notify != nullptr && task->state != TASK_DONE && task->state != TASK_FAILED &&
            task->state != TASK_FINISHED) {
            task->notify->OnUploadDiscard(task->url.c_str(), task->path.c_str(), task->user1, task->user2);
            ++discarded;
        }
    }
    m_tasks.clear();
    Loglane::InfoLog("CUpLoader::~CUpLoader() discarded:%d", discarded);
}

int CUpLoader::Upload(const char* url, IUploadNotify* notify, uint16_t port, const char* path,
                      const char* headerText, const char* body, int bodyLength, intptr_t user1,
                      intptr_t user2, uint16_t kind, int8_t maxRetries, intptr_t extra,
                      uint8_t allowDuplicates, uint8_t isPost) {
    if (url == nullptr || url[0] == '\0') {
        return 0;
    }
    const char* pathText = path != nullptr ? path : "";
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // URL and path are compared without regard to case, and both must match for the request to
        // be dropped.
        if (!allowDuplicates) {
            for (const std::unique_ptr<UploadTask>& task : m_tasks) {
                if (strcasecmp(task->url.c_str(), url) == 0 &&
                    strcasecmp(task->path.c_str(), pathText) == 0) {
                    return 0;  // already listed, in whatever state: reported once
                }
            }
        }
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
            // The extra zeroed byte ends the text, since _Request reads the body as a C string.
            // The cast comes before the addition, so the largest int cannot overflow.
            task->body.reset(new char[static_cast<size_t>(bodyLength) + 1]());
            std::memcpy(task->body.get(), body, static_cast<size_t>(bodyLength));
        }
        task->extra = extra;
        task->isPost = isPost != 0;
        m_tasks.push_back(std::move(task));
    }
    // Called after the guard's block has ended: _WakeAll takes m_lock itself, and the mutex is not
    // recursive.
    _WakeAll();
    KesClock::SleepMs(1);
    return 0;
}

void CUpLoader::_WakeAll() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < m_workerCount; ++i) {
            m_wake[i] = true;
        }
    }
    m_wakeCond.notify_all();
}

// Drops waiting tasks, including those queued for a retry, without any callback. Taken and running
// ones go on. Entries are only marked here; _PickTask erases them.
int CUpLoader::CancelAll() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (std::unique_ptr<UploadTask>& task : m_tasks) {
            if (task->state == TASK_WAITING) {
                task->state = TASK_FINISHED;
                task->body.reset();
            }
        }
    }
    KesClock::SleepMs(1);
    return 0;
}

// True when both tests agree: kind 8 with worker 0 gives true == true, kind 3 with worker 2 false
// == false, but kind 3 with worker 0 gives false == true and is refused.
bool CUpLoader::_Serves(int index, uint16_t kind) const {
    return (kind == kKindHigh) == (index == 0);
}

// The caller must hold m_lock. Returns the oldest waiting task this worker serves, already marked
// taken so that no other worker gets it, or null. Erasing moves only the owning pointers, so task
// pointers held by other workers stay valid.
UploadTask* CUpLoader::_PickTask(int index) {
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        UploadTask* task = it->get();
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

void CUpLoader::_SetState(UploadTask* task, int state, bool releaseBody) {
    std::lock_guard<std::mutex> guard(m_lock);
    task->state = state;
    if (releaseBody) {
        task->body.reset();
    }
}

void CUpLoader::_WorkerLoop(int index) {
    while (!m_stop) {
        UploadTask* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            task = _PickTask(index);
            if (task == nullptr) {
                // A flag set while this worker was busy is still true here, so the wait ends at
                // once and the list is searched again. The time limit makes an idle worker look
                // again even without a signal.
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
            // Sent again for each retry. With no lock held, the callback may itself call Upload.
            task->notify->OnUploadNotify(TRANSFER_STARTED, task->url.c_str(), task->path.c_str(), nullptr, 0,
                                         0, task->user1, task->user2, task->extra);
        }
        _SetState(task, TASK_RUNNING);
        if (_Request(task)) {
            // Done, not yet finished: _PickTask erases only finished tasks, so the strings stay
            // valid during the callback.
            _SetState(task, TASK_DONE);
            if (task->notify != nullptr && !m_stop) {
                task->notify->OnUploadNotify(TRANSFER_DONE, task->url.c_str(), task->path.c_str(), nullptr, 0,
                                             0, task->user1, task->user2, task->extra);
            }
            // The last use of the task: once it is finished, another worker may erase it.
            _SetState(task, TASK_FINISHED, true);
            continue;
        }
        if (m_stop) {
            continue;  // stays running; shut-down reports it as discarded
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // A negative limit retries without end and leaves the count alone.
            if (task->maxRetries < 0) {
                task->state = TASK_WAITING;
                continue;
            }
            // With maxRetries 2 the count goes 0, 1, 2 and the third failed attempt ends the task.
            // A retried task keeps its place in the list, so it comes before later ones.
            if (task->retryCount < task->maxRetries) {
                ++task->retryCount;
                task->state = TASK_WAITING;
                continue;
            }
            task->state = TASK_FAILED;
        }
        // Without the query, which may carry request values.
        Loglane::ErrorLog("CUpLoader::_WorkerLoop() failed path:%s",
                          task->path.substr(0, task->path.find('?')).c_str());
        if (task->notify != nullptr) {
            task->notify->OnUploadNotify(TRANSFER_FAILED, task->url.c_str(), task->path.c_str(), nullptr, 0,
                                         0, task->user1, task->user2, task->extra);
        }
        _SetState(task, TASK_FINISHED, true);
    }
}

bool CUpLoader::_Request(UploadTask* task) {
    std::string requestUrl = task->url + task->path;
    std::string response;
    bool ok = false;
    if (task->isPost) {
        ok = CurlPost(requestUrl, task->body ? std::string(task->body.get()) : std::string(), response,
                      task->headerText);
    } else {
        ok = CurlGet(requestUrl, response, task->headerText);
    }
    // An empty answer is no answer for the REST client: retried like a failure.
    if (!ok || response.empty()) {
        return false;
    }
    if (task->notify != nullptr) {
        // Lent to the callback only: the buffer is freed on return, so a receiver must copy what
        // it keeps. The length leaves out the closing zero.
        std::unique_ptr<char[]> data(new char[response.size() + 1]);
        std::memcpy(data.get(), response.data(), response.size());
        data[response.size()] = '\0';
        task->notify->OnUploadNotify(TRANSFER_DATA, task->url.c_str(), task->path.c_str(), data.get(),
                                     static_cast<int64_t>(response.size()), 0, task->user1, task->user2, 0);
    }
    return true;
}

}  // namespace NSNET
