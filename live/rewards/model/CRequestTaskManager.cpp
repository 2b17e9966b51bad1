/*
 * Holds request tasks by shared pointer so that they live while their answers are awaited. Nothing
 * here sweeps on its own: finished tasks leave when the next one is added.
 */
#include "CRequestTaskManager.h"

CRequestTaskManager& CRequestTaskManager::GetInstance() {
    static CRequestTaskManager instance;
    return instance;
}

void CRequestTaskManager::AddTask(std::shared_ptr<IRequestTask> task) {
    std::vector<std::shared_ptr<IRequestTask>> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::shared_ptr<IRequestTask>> kept;
        for (std::shared_ptr<IRequestTask>& held : m_tasks) {
            if (held && !held->IsFinished()) {
                kept.push_back(std::move(held));
            } else if (held) {
                dropped.push_back(std::move(held));
            }
        }
        m_tasks.swap(kept);
        // A null task adds nothing, but the sweep above has still been done.
        if (task) {
            m_tasks.push_back(std::move(task));
        }
    }
    // A dropped task may unregister its observer: released outside the lock.
}

size_t CRequestTaskManager::GetTaskCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // May include finished tasks that no AddTask has swept yet.
    return m_tasks.size();
}
