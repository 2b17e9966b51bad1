#include "CUpdateTaskExecutor.h"

#include "SAutoLock.h"

void CUpdateTaskExecutor::AddTask(std::shared_ptr<CUpdateTask> task) {
    m_tasks.PushTask(task);
    Next();
}

void CUpdateTaskExecutor::Next() {
    SOUI::SAutoLock lock(m_lock);
    if (m_pCurTask && m_pCurTask->IsRunning()) {
        return;
    }
    m_pCurTask = m_tasks.PopTask();
    if (m_pCurTask) {
        // Our own reference: a task that finishes inside Execute releases
        // m_pCurTask (and may start the next) before Execute returns.
        std::shared_ptr<CUpdateTask> task = m_pCurTask;
        task->Execute();
    }
}

void CUpdateTaskExecutor::OnTaskCompleted() {
    if (m_pCurTask) {
        m_pCurTask.reset();
    }
    if (!m_bStopped) {
        Next();
    }
}

void CUpdateTaskExecutor::Stop() {
    m_bStopped = true;
    if (m_pCurTask) {
        m_pCurTask->Cancel();
    }
}
