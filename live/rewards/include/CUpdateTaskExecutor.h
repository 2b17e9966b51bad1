// Runs queued update tasks strictly one at a time: the next starts from the
// completion report of the one before. No thread of its own; everything runs
// on the user-interface thread.
#pragma once

#include <memory>

#include "CUpdateTaskManager.h"

class CUpdateTaskExecutor : public IUpdateTaskCompletedCallBack {
public:
    ~CUpdateTaskExecutor() override = default;
    void OnTaskCompleted() override;
    virtual void AddTask(std::shared_ptr<CUpdateTask> task);
    virtual void Next();
    // Cancels the current task; waiting tasks stay, completions start nothing more.
    virtual void Stop();

private:
    CUpdateTaskManager m_tasks;
    SOUI::SCriticalSection m_lock;  // recursive: a task may finish inside Execute
    std::shared_ptr<CUpdateTask> m_pCurTask;
    bool m_bStopped = false;
};
