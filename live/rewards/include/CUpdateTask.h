// One unit of user-interface work that starts when told to and reports later,
// through its completion callback, that it has finished.
#pragma once

#include "IUpdateTaskCompletedCallBack.h"
#include "SCriticalSection.h"

class CUpdateTask {
public:
    virtual ~CUpdateTask() = default;
    virtual void Execute() = 0;
    // Asks running work to end early; nothing when it is not running.
    virtual void Cancel() = 0;
    virtual void SetRunning(bool bRunning);
    virtual bool IsRunning();
    // Not owned; null until set.
    virtual void SetCompletedCallBack(IUpdateTaskCompletedCallBack* pCallBack) {
        m_pCompletedCallBack = pCallBack;
    }

protected:
    SOUI::SCriticalSection m_lock;
    bool m_bRunning = false;
    IUpdateTaskCompletedCallBack* m_pCompletedCallBack = nullptr;
};
