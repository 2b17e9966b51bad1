// A reward task kept alive by the task holder until it has finished.
#pragma once

#include <atomic>

class IRequestTask {
public:
    virtual ~IRequestTask() = default;
    virtual bool IsFinished() { return m_finished.load(); }

protected:
    // Set on whichever thread completes the task.
    std::atomic<bool> m_finished{false};
};
