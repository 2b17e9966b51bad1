// Holds the running reward tasks; finished ones are dropped when the next
// task is added.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "IRequestTask.h"

class CRequestTaskManager {
public:
    static CRequestTaskManager& GetInstance();
    void AddTask(std::shared_ptr<IRequestTask> task);
    size_t GetTaskCount() const;

private:
    CRequestTaskManager() = default;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<IRequestTask>> m_tasks;
};
