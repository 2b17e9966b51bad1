// The part that the download and upload pools share: a process-wide pool of
// worker threads over one list of queued transfers, in order of submission.
//
// This part owns the instance, the threads, the list and its lock, the
// per-worker wake signals (2000 ms idle wait; a new task wakes only the
// workers that serve its kind), the walk that removes finished
// tasks and hands a waiting one to a worker, the retry bookkeeping and the
// shut-down (stop, wake, wait for the workers with the messages sent to the
// waiting thread handled, join, report every unfinished task as discarded).
// The pool built on it (TPool) says which worker serves which kind, runs one
// attempt of a task and tells the task's notify about it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CWorkersEnded.h"
#include "KesClock.h"
#include "Loglane.h"
#include "TransferStatus.h"

namespace NSNET {

template <class TPool, class TTask>
class CTransferPool {
public:
    // The singleton, created and started on the first call.
    static TPool* CreateInstance() {
        std::lock_guard<std::mutex> guard(s_instanceLock);
        if (s_instance == nullptr) {
            s_instance = new TPool();
            // Started only now: the workers call into the finished object.
            s_instance->StartWorkers();
        }
        return s_instance;
    }

    // The singleton, or null before CreateInstance.
    static TPool* GetInstance() {
        std::lock_guard<std::mutex> guard(s_instanceLock);
        return s_instance;
    }

    // Shuts the singleton down and forgets it.
    static void DestroyInstance() {
        TPool* instance = nullptr;
        {
            std::lock_guard<std::mutex> guard(s_instanceLock);
            instance = s_instance;
            s_instance = nullptr;
        }
        delete instance;
    }

    // True from the moment shut-down begins.
    bool IsStopping() const { return m_stop; }

    static constexpr int kWorkerCount = 3;
    static constexpr uint16_t kKindHigh = 8;
    static constexpr uint64_t kIdleWaitMs = 2000;

protected:
    // `name` begins the pool's log lines.
    explicit CTransferPool(const char* name) : m_name(name) {}
    // The pool's destructor calls Shutdown: the hooks are gone by the time
    // this one runs.
    virtual ~CTransferPool() = default;
    CTransferPool(const CTransferPool&) = delete;
    CTransferPool& operator=(const CTransferPool&) = delete;

    // Adds `task` at the end of the list and wakes the workers, unless a
    // listed task that has not finished is a duplicate of it: that one is
    // reported once, the new one is dropped (false: its caller hears of it
    // nothing more).
    template <class IsDuplicate>
    bool Queue(std::unique_ptr<TTask> task, IsDuplicate isDuplicate) {
        const uint16_t kind = task->kind;
        bool serving[kWorkerCount] = {};
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const std::unique_ptr<TTask>& listed : m_tasks) {
                // A task whose course is over (its final report under way, or
                // only waiting for the next walk to go) will fetch nothing
                // more, so it cannot stand for this one: a caller that asks
                // again from the failure report must get a fresh attempt.
                bool over = listed->state == TASK_DONE || listed->state == TASK_FAILED ||
                            listed->state == TASK_FINISHED;
                if (!over && isDuplicate(*listed)) {
                    return false;
                }
            }
            m_tasks.push_back(std::move(task));
            // In the same hold of the lock: a worker busy with a transfer
            // waits for it between its transfers.
            MarkServing(kind, serving);
        }
        // The workers are woken, so the caller (often the user-interface
        // thread) goes on at once rather than sleeping for them. Only those
        // that can take the task: the others would walk the list for nothing
        // and contend for its lock with the one that runs it.
        NotifyMarked(serving);
        return true;
    }

    // Drops every task that no worker has taken yet, without a word to its
    // notify.
    int CancelWaiting() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (std::unique_ptr<TTask>& task : m_tasks) {
                if (task->state == TASK_WAITING) {
                    task->state = TASK_FINISHED;
                    Release(task.get());
                }
            }
        }
        KesClock::SleepMs(1);
        return 0;
    }

    void SetState(TTask* task, int state) {
        std::lock_guard<std::mutex> guard(m_lock);
        task->state = state;
    }

    // The task's course is over: the next walk removes it.
    void Finish(TTask* task) {
        std::lock_guard<std::mutex> guard(m_lock);
        task->state = TASK_FINISHED;
        Release(task);
    }

    // After a failed attempt. A retryable task with attempts left (or no
    // limit) waits for the next one; otherwise it has failed for good and the
    // answer is true: the pool then reports the failure and finishes it.
    // While stopping the task stays running, and shut-down reports it as
    // discarded.
    bool FailedForGood(TTask* task, bool retryable) {
        if (m_stop) {
            return false;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        if (retryable && task->maxRetries < 0) {
            task->state = TASK_WAITING;
            return false;
        }
        if (retryable && task->retryCount < task->maxRetries) {
            ++task->retryCount;
            task->state = TASK_WAITING;
            return false;
        }
        task->state = TASK_FAILED;
        return true;
    }

    // Stops and joins the workers, then reports every task that did not
    // reach its final notification as discarded.
    void Shutdown() {
        {
            // Under the lock, so that no worker undoes what OnStopping did.
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
            OnStopping();
        }
        WakeAll();
        // Often called on the user-interface thread, to whose windows a
        // worker may be sending its report right now.
        m_workersEnded.WaitHandlingSends();
        for (std::thread& thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        m_threads.clear();
        // No worker runs any more: the list is ours alone.
        int discarded = 0;
        for (std::unique_ptr<TTask>& task : m_tasks) {
            if (task->notify != nullptr && task->state != TASK_DONE && task->state != TASK_FAILED &&
                task->state != TASK_FINISHED) {
                Discard(task.get());
                ++discarded;
            }
        }
        m_tasks.clear();
        Loglane::InfoLog("%s::~%s() discarded:%d", m_name, m_name, discarded);
    }

    // Guards the list, the task states and what the pool keeps per worker.
    std::mutex m_lock;

private:
    // Whether worker `index` takes tasks of `kind`.
    virtual bool Serves(int index, uint16_t kind) const = 0;
    // One attempt of a task that worker `index` took, outside the lock. It
    // ends with the task finished, waiting again or (while stopping) running.
    virtual void Run(int index, TTask* task) = 0;
    // Tells the task's notify that the task was dropped at shut-down.
    virtual void Discard(TTask* task) = 0;
    // Under the lock, as shut-down begins.
    virtual void OnStopping() {}
    // Under the lock: frees what a finished or dropped task still holds.
    virtual void Release(TTask* /*task*/) {}

    void StartWorkers() {
        m_wake.assign(kWorkerCount, false);
        m_wakeConds.reset(new std::condition_variable[kWorkerCount]);
        for (int i = 0; i < kWorkerCount; ++i) {
            m_workersEnded.Started();
            m_threads.emplace_back([this, i] {
                WorkerLoop(i);
                m_workersEnded.Ended();
            });
        }
        Loglane::InfoLog("%s::Start() workers:%d", m_name, kWorkerCount);
    }

    void WakeAll() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (int i = 0; i < kWorkerCount; ++i) {
                m_wake[i] = true;
            }
        }
        for (int i = 0; i < kWorkerCount; ++i) {
            m_wakeConds[i].notify_one();
        }
    }

    // Under the lock: sets the wake signal of each worker that serves `kind`
    // and marks it in `serving`.
    void MarkServing(uint16_t kind, bool (&serving)[kWorkerCount]) {
        for (int i = 0; i < kWorkerCount; ++i) {
            serving[i] = Serves(i, kind);
            m_wake[i] = m_wake[i] || serving[i];
        }
    }

    // Outside the lock, after MarkServing.
    void NotifyMarked(const bool (&serving)[kWorkerCount]) {
        for (int i = 0; i < kWorkerCount; ++i) {
            if (serving[i]) {
                m_wakeConds[i].notify_one();
            }
        }
    }

    // Under the lock: removes finished tasks on the way and takes the first
    // waiting task that worker `index` serves.
    TTask* PickTask(int index) {
        for (auto it = m_tasks.begin(); it != m_tasks.end();) {
            TTask* task = it->get();
            if (task->state == TASK_FINISHED) {
                it = m_tasks.erase(it);
                continue;
            }
            if (task->state == TASK_WAITING && Serves(index, task->kind)) {
                task->state = TASK_TAKEN;
                return task;
            }
            ++it;
        }
        return nullptr;
    }

    void WorkerLoop(int index) {
        while (!m_stop) {
            TTask* task = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                task = PickTask(index);
                if (task == nullptr) {
                    m_wakeConds[index].wait_for(lock, KesClock::ToReal(kIdleWaitMs),
                                                [this, index] { return m_wake[index] || m_stop; });
                    m_wake[index] = false;
                    continue;
                }
            }
            if (m_stop) {
                break;  // the taken task is reported as discarded at shut-down
            }
            Run(index, task);
        }
    }

    const char* m_name;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
    CWorkersEnded m_workersEnded;
    std::vector<bool> m_wake;  // one auto-reset wake signal per worker, under m_lock
    std::unique_ptr<std::condition_variable[]> m_wakeConds;  // one per worker
    std::vector<std::unique_ptr<TTask>> m_tasks;             // in order of submission

    static std::mutex s_instanceLock;
    static TPool* s_instance;
};

template <class TPool, class TTask>
std::mutex CTransferPool<TPool, TTask>::s_instanceLock;
template <class TPool, class TTask>
TPool* CTransferPool<TPool, TTask>::s_instance = nullptr;

}  // namespace NSNET
