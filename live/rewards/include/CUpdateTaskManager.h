// The waiting queue of an executor.
#pragma once

#include <deque>
#include <memory>

#include "CUpdateTask.h"

class CUpdateTaskManager {
public:
    virtual ~CUpdateTaskManager() = default;
    void PushTask(const std::shared_ptr<CUpdateTask>& task);
    // The front task, taken out; empty when the queue is.
    std::shared_ptr<CUpdateTask> PopTask();

private:
    SOUI::SCriticalSection m_lock;
    std::deque<std::shared_ptr<CUpdateTask>> m_tasks;
};
