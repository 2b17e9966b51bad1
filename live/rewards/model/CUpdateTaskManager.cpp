/*
 * First-in, first-out queue of shared tasks; one lock covers each push and pop.
 */
#include "CUpdateTaskManager.h"

#include "SAutoLock.h"

void CUpdateTaskManager::PushTask(const std::shared_ptr<CUpdateTask>& task) {
    SOUI::SAutoLock lock(m_lock);
    m_tasks.push_back(task);
}

std::shared_ptr<CUpdateTask> CUpdateTaskManager::PopTask() {
    SOUI::SAutoLock lock(m_lock);
    if (m_tasks.empty()) {
        // An empty queue answers null at once instead of waiting.
        return nullptr;
    }
    std::shared_ptr<CUpdateTask> task = m_tasks.front();
    m_tasks.pop_front();
    return task;
}
